#pragma once
// A child program that never ends, as an opener running the browser in the foreground or a key-store tool
// that hung, and a child adopter that records what it is handed.

#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include <sys/types.h>

#include "platform/process.h"

namespace test_support {

// A program at `path` that writes its pid next to itself and then sleeps for an hour in the same process.
class StandIn {
  public:
    explicit StandIn(std::filesystem::path path);
    // Kills the program when it still runs (a wait that did not end on the stop leaves it so).
    ~StandIn();
    StandIn(const StandIn&) = delete;
    StandIn& operator=(const StandIn&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    // The pid of the started program; none until it has started (waits up to `bound` for it).
    [[nodiscard]] std::optional<pid_t> started(
        std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

  private:
    std::filesystem::path path_;
    std::filesystem::path pid_file_;
};

// True when no process `pid` exists any more, not even as a zombie: it ended and was waited for.
[[nodiscard]] bool reaped(pid_t pid);

// Records the children handed over; kills and waits for each at the end.
class RecordingAdopter final : public platform::process::ChildAdopter {
  public:
    RecordingAdopter() = default;
    ~RecordingAdopter();
    RecordingAdopter(const RecordingAdopter&) = delete;
    RecordingAdopter& operator=(const RecordingAdopter&) = delete;

    void adopt(pid_t pid) override;
    [[nodiscard]] std::vector<pid_t> adopted() const;

  private:
    mutable std::mutex mutex_;  // guards pids_
    std::vector<pid_t> pids_;
};

}  // namespace test_support
