// Starting the Steam client: a stand-in program in place of `steam`, started with the standard streams
// and nothing else, reaped once it ends; a program that cannot start is an I/O failure.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "runtime/command/dispatcher.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "steam_cdp/commands.h"
#include "support/curl_global.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string read_text(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<int> descriptors_of(const fs::path& proc) {
    std::vector<int> open_fds;
    std::error_code error;
    for (fs::directory_iterator it(proc / "fd", error), end; !error && it != end; it.increment(error)) {
        open_fds.push_back(std::stoi(it->path().filename().string()));
    }
    std::ranges::sort(open_fds);
    return open_fds;
}

// Waits up to a bound that only guards against a hang.
template <class Ready>
bool eventually(Ready ready) {
    for (int i = 0; i < 500; ++i) {
        if (ready()) {
            return true;
        }
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

class SteamRestart : public ::testing::Test {
  protected:
    std::string answer() {
        const auto reply = test_support::call_and_wait(dispatcher_, "steam_restart", "{}");
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    void install_steam() {
        const auto tree = test_support::make_steam_tree(home_.root());
        fs::create_directories(home_.home() / ".steam");
        fs::create_directory_symlink(tree.steam_dir, home_.home() / ".steam/steam");
    }
    // A stand-in that writes its process id once it is running as `sleep`, so its descriptors can be read.
    void write_stand_in() {
        test_support::write_file(program_, "#!/bin/sh\necho $$ > '" + (home_.root() / "pid.tmp").string() +
                                               "'\nmv '" + (home_.root() / "pid.tmp").string() + "' '" +
                                               pid_file_.string() + "'\nexec sleep 2\n");
        fs::permissions(program_, fs::perms::owner_all);
    }

    test_support::TempHome home_;
    fs::path program_ = home_.root() / "steam-stand-in";
    fs::path pid_file_ = home_.root() / "steam.pid";
    test_support::IoThread io_;
    runtime::Endpoints endpoints_ = test_support::unreachable_endpoints();
    runtime::HttpClient http_;
    test_support::TestObjects spares_;
    test_support::RecordLog log_;
    test_support::FakeApp app_;
    steam_cdp::Deps deps_{http_, endpoints_, spares_.reaper, program_.string()};
    runtime::Dispatcher dispatcher_{steam_cdp::commands(deps_), app_,
                                    [this](std::string_view c, std::string_view m) { log_(c, m); },
                                    io_.executor()};
    test_support::IoThread::Running running_ = io_.start({spares_.reach(), http_});
};

TEST_F(SteamRestart, StartsTheClientWithOnlyTheStandardStreams) {
    write_stand_in();
    EXPECT_EQ(answer(), "error: \"steam_not_installed\"");
    EXPECT_FALSE(fs::exists(pid_file_));
    install_steam();

    // A descriptor that a careless start would hand down.
    const int leak = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leak, 3);
    EXPECT_EQ(answer(), "null");
    ::close(leak);

    ASSERT_TRUE(eventually([&] { return fs::exists(pid_file_); }));
    const std::string pid = std::to_string(std::stol(read_text(pid_file_)));
    const fs::path proc = fs::path("/proc") / pid;
    ASSERT_TRUE(eventually([&] { return read_text(proc / "comm") == "sleep\n"; }));
    // Right after the exec the loader briefly holds the libraries it opens on descriptor 3, so the set is
    // read until it settles; a descriptor handed down stays open for the whole sleep and keeps the check
    // failing.
    std::vector<int> open_fds;
    EXPECT_TRUE(eventually([&] {
        open_fds = descriptors_of(proc);
        return open_fds == std::vector<int>{0, 1, 2};
    })) << testing::PrintToString(open_fds);
    // Reaped once it ends: no zombie stays behind.
    EXPECT_TRUE(eventually([&] { return !fs::exists(proc); })) << read_text(proc / "stat");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SteamRestart, ProgramThatCannotStartIsAnIoError) {
    install_steam();
    EXPECT_EQ(answer(), "error: \"steam_io_error\"");  // no such file
    test_support::write_file(program_, "#!/bin/sh\n");
    fs::permissions(program_, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(answer(), "error: \"steam_io_error\"");  // not executable
    EXPECT_EQ(log_.lines(), (std::vector<std::pair<std::string, std::string>>{
                                {"steam_cdp_error", "steam_cdp"}, {"steam_cdp_error", "steam_cdp"}}));
}

}  // namespace
