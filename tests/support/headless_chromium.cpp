/*
 * Starts a headless Chromium on a local page as a child process, waits for its debugging port and
 * ends the process on destruction. The port is learned by polling a file in the browser's profile.
 * The destructor goes by pid_ alone, so a browser whose port never appeared is ended too.
 */
#include "support/headless_chromium.h"

#include <chrono>
#include <fstream>
#include <thread>
#include <vector>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace test_support {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Chromium writes the port it bound (it was asked for any free one) into the profile.
std::uint16_t read_active_port(const fs::path& profile_dir) {
    std::ifstream file(profile_dir / "DevToolsActivePort");
    unsigned port = 0;
    // A missing or still empty file fails the read and gives 0, which the caller takes as not yet.
    // Checking the range before the cast matters: 70000 would otherwise turn into 4464.
    if (file >> port && port > 0 && port < 65536) {
        return static_cast<std::uint16_t>(port);
    }
    return 0;
}

}  // namespace

HeadlessChromium::HeadlessChromium(const fs::path& page, const fs::path& profile_dir) {
    std::vector<std::string> args{"chromium",
                                  "--headless",
                                  "--disable-gpu",
                                  "--no-first-run",
                                  "--no-default-browser-check",
                                  "--disable-background-networking",
                                  "--disable-component-update",
                                  "--disable-sync",
                                  "--disable-extensions",
                                  "--user-data-dir=" + profile_dir.string(),
                                  "--remote-debugging-address=127.0.0.1",
                                  "--remote-debugging-port=0"};
    // Chromium refuses to run as root with its sandbox on.
    if (::geteuid() == 0) {
        args.emplace_back("--no-sandbox");
    }
    // The page path must be absolute; the first part of a relative one would be read as a host
    // name.
    args.push_back("file://" + page.string());
    std::vector<char*> argv;
    for (auto& arg : args) {
        // These pointers lead into the strings of args, which must stay unchanged until the spawn
        // has returned.
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    if (::posix_spawnp(&pid_, "chromium", nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // A bound against a hang only: a loaded machine takes a while to start a browser.
    for (int i = 0; i < 600 && port_ == 0; ++i) {
        // 600 rounds of 100 ms make a limit of about a minute.
        std::this_thread::sleep_for(100ms);
        port_ = read_active_port(profile_dir);
    }
}

HeadlessChromium::~HeadlessChromium() {
    // Without a child there is nothing to end, and kill() with -1 would signal every process it
    // may reach.
    if (pid_ <= 0) {
        return;
    }
    ::kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        // Collecting the exit status leaves no zombie behind. After about ten seconds without an
        // exit, SIGKILL follows, and the last wait can then block without a limit.
        if (::waitpid(pid_, nullptr, WNOHANG) == pid_) {
            return;
        }
        std::this_thread::sleep_for(100ms);
    }
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
}

}  // namespace test_support
