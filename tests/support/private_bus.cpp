/*
 * Runs a throwaway dbus-daemon for a test and can park a mute peer on it. The constructor writes a
 * config file naming a Unix socket, spawns the daemon with it, then polls that socket until a
 * connect succeeds or the start limit passes. The destructor stops the process that was spawned. A
 * SilentBusName joins as an ordinary client through the bus address, so the daemon has to be up
 * before one is made.
 */
#include "support/private_bus.h"

#include <chrono>
#include <csignal>
#include <string_view>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include "platform/linux/sd_bus_connect.h"
#include "support/temp_home.h"

extern char** environ;

namespace test_support {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 10s;

// A session bus that starts nothing on demand (no service folders): only the peers a test puts there
// answer, never a desktop daemon that happens to be installed.
constexpr std::string_view kConfig =
    R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>ADDRESS</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// True once something accepts connections on the socket at `path`.
bool accepting(const std::filesystem::path& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // Zeroed first, and the copy stops one byte short of the array, so the path stays NUL-ended.
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    text.copy(address.sun_path, sizeof(address.sun_path) - 1);
    const bool connected = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return connected;
}

}  // namespace

PrivateBus::PrivateBus(const std::filesystem::path& folder, const std::string& name) {
    std::filesystem::create_directories(folder);
    const auto socket = folder / name;
    address_ = "unix:path=" + socket.string();
    std::string config(kConfig);
    // The 7 is the length of the ADDRESS placeholder in kConfig; change both together.
    config.replace(config.find("ADDRESS"), 7, address_);
    const auto config_file = folder / (name + ".conf");
    write_file(config_file, config);
    // With --nofork the daemon stays the spawned process, so pid_ is the one the destructor has to
    // signal and reap.
    std::vector<std::string> argv{"dbus-daemon", "--config-file=" + config_file.string(), "--nofork",
                                  "--nopidfile", "--nosyslog"};
    // These pointers lead into argv's strings, so argv must stay unchanged until the spawn.
    std::vector<char*> args;
    for (auto& arg : argv) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // On failure pid_ goes to -1, which skips the wait below and the destructor's kill.
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (pid_ > 0 && !accepting(socket) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
    }
    // ADD_FAILURE records the failure without throwing, so the object is still built and a daemon
    // that runs but never listened is ended by the destructor.
    if (pid_ <= 0 || !accepting(socket)) {
        ADD_FAILURE() << "no dbus-daemon came up at " << address_;
    }
}

PrivateBus::~PrivateBus() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

// With flags 0 the request fails instead of queueing when another peer already holds the name.
SilentBusName::SilentBusName(const std::string& bus_address, const std::string& name)
    : bus_(platform::sd_bus_handles::connect_client(bus_address)) {
    // The name is asked for once; after that the connection is never read again, so whatever comes for the
    // name waits in the daemon unanswered.
    owned_ = bus_ && sd_bus_request_name(bus_.get(), name.c_str(), 0) >= 0;
    if (!owned_) {
        ADD_FAILURE() << "cannot take " << name << " on " << bus_address;
    }
}

}  // namespace test_support
