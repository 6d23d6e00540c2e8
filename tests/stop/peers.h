#pragma once
// The silent peers of the stop table: a stand-in program that records its pid and never exits, a child
// adopter that records what it is handed, and a remote server's connection context with deadlines far
// beyond the table's join bound.

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

#include "platform/process.h"
#include "remote/remote.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"

namespace stop_test {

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

// What a remote server's connections share, over `db`, with every deadline and period at `far`; the
// senders of its watches stay open while it lives.
class RemoteServer {
  public:
    RemoteServer(const boost::asio::any_io_executor& executor, std::shared_ptr<db::Db> db,
                 std::chrono::milliseconds far);

    [[nodiscard]] std::shared_ptr<const remote::RemoteServerDeps> deps() const { return deps_; }
    [[nodiscard]] const std::string& fingerprint() const;
    // A paired device's token, stored in the database.
    [[nodiscard]] std::string seed_device();

  private:
    test_support::FakeApp app_;
    test_support::FakeClock clock_;
    std::shared_ptr<db::Db> db_;
    std::optional<runtime::WatchSender<std::optional<remote::NowPlaying>>> now_playing_;
    std::optional<runtime::WatchSender<remote::RemoteLightingState>> lighting_;
    std::optional<runtime::WatchSender<std::optional<remote::MediaState>>> media_;
    std::optional<runtime::WatchSender<std::optional<remote::MediaArt>>> art_;
    std::optional<runtime::WatchSender<std::vector<remote::Achievement>>> achievements_;
    std::optional<runtime::WatchSender<bool>> shutdown_;
    std::shared_ptr<const remote::RemoteServerDeps> deps_;
};

}  // namespace stop_test
