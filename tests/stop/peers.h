#pragma once
// The silent peers of the stop table: a stand-in program that records its pid and never exits, a child
// adopter that records what it is handed (both of tests/support), and a remote server's connection context
// with deadlines far beyond the table's join bound.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "remote/remote.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/staying_child.h"

namespace stop_test {

using test_support::reaped;
using test_support::RecordingAdopter;
using test_support::StandIn;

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
