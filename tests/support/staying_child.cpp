/*
 * Provides a shell script that outlives the caller's patience and an adopter that cleans up the
 * children it is given. The script records its pid in a file, which started() polls for and the
 * destructor uses to kill what still runs.
 */
#include "support/staying_child.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <sys/wait.h>

#include "support/temp_home.h"

namespace test_support {

using namespace std::chrono_literals;

StandIn::StandIn(std::filesystem::path path) : path_(std::move(path)) {
    pid_file_ = path_;
    pid_file_ += ".pid";
    // exec keeps the pid, so the recorded pid is the process that never ends.
    write_file(path_, "#!/bin/sh\nprintf '%s' $$ > '" + pid_file_.string() + ".part'\nmv '" +
                          pid_file_.string() + ".part' '" + pid_file_.string() + "'\nexec sleep 3600\n");
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

StandIn::~StandIn() {
    if (const auto pid = started(0ms); pid && !reaped(*pid)) {
        ::kill(*pid, SIGKILL);
    }
}

std::optional<pid_t> StandIn::started(std::chrono::milliseconds bound) const {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // The script writes a ".part" file and renames it, so once this name exists it holds the
        // whole pid.
        if (std::filesystem::exists(pid_file_)) {
            return static_cast<pid_t>(std::stol(read_file(pid_file_)));
        }
        // Tested after the file, so a bound of 0 still looks once.
        if (std::chrono::steady_clock::now() >= deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(10ms);
    }
}

bool reaped(pid_t pid) {
    // Signal 0 sends nothing and only checks for the process. A zombie still counts as existing,
    // and so does a process that may not be signalled (EPERM).
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

RecordingAdopter::~RecordingAdopter() {
    for (const pid_t pid : adopted()) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
}

void RecordingAdopter::adopt(pid_t pid) {
    std::lock_guard lock(mutex_);
    pids_.push_back(pid);
}

std::vector<pid_t> RecordingAdopter::adopted() const {
    // Returns a copy, so the destructor waits for children without holding the lock.
    std::lock_guard lock(mutex_);
    return pids_;
}

}  // namespace test_support
