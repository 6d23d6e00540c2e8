#pragma once
// The remote server's managed state and the records of one running server. `Remote` is made once by the
// start-up sequence and lives as long as the program; the page, the shell and the server reach the server
// only through it.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mdns.h"
#include "platform/net_interfaces.h"
#include "remote/messages/types.h"
#include "remote/pairing/devices.h"
#include "remote/pairing/pending.h"
#include "runtime/async/async_mutex.h"
#include "runtime/async/broadcast.h"
#include "runtime/async/channel.h"
#include "runtime/async/clock.h"
#include "runtime/async/task_group.h"
#include "runtime/async/watch.h"
#include "runtime/command/command.h"
#include "runtime/crypto/random.h"

namespace boost::asio::ssl {
class context;
}
namespace keychain {
class KeyStore;
}
namespace runtime {
class AppHandle;
class Runtime;
}  // namespace runtime

namespace remote {

inline constexpr std::string_view kModule = "remote";
// Capacity of the broadcast of removed device ids.
inline constexpr std::size_t kEventCapacity = 16;

// Where the server listens: the first port of the range that binds.
struct ListenOptions {
    std::string bind_address = "0.0.0.0";
    std::uint16_t first_port = 47630;
    std::uint16_t last_port = 47639;
};

// The producers' ends of one start's channels: what the now-playing watcher, the achievements feed and the
// lighting task publish on, the shutdown they follow and the group that owns their tasks.
struct Producers {
    runtime::TaskGroup& tasks;
    runtime::WatchSender<std::optional<NowPlaying>> now_playing;
    runtime::WatchReceiver<std::optional<NowPlaying>> now_playing_seen;
    runtime::WatchSender<RemoteLightingState> lighting;
    runtime::WatchSender<std::vector<Achievement>> achievements;
    runtime::WatchReceiver<bool> shutdown;
};

// What the server takes from the rest of the program. Everything referred to outlives `Remote`.
struct RemoteDeps {
    runtime::AppHandle& app;
    runtime::Runtime& runtime;
    const keychain::KeyStore& key_store;
    runtime::Recorder record;
    platform::MdnsProvider& mdns;
    const runtime::Clock& clock;
    ListenOptions listen;
    // The computer's host name as the default machine name.
    std::function<std::string()> default_machine_name;
    // This computer's IPv4 interfaces; an empty list when they cannot be listed.
    std::function<std::vector<platform::Ipv4Interface>()> interfaces;
    // Starts the tasks that publish now playing, achievements and lighting state. Unset: nothing
    // publishes, and those channels close holding their first values.
    std::function<void(Producers)> launch_producers;
    // Where pairing codes, device ids and device tokens come from.
    runtime::RandomSource random_source = runtime::fill_random;
};

// A running server. Raising `shutdown` ends every task and connection of it.
struct RemoteRunning {
    std::string host_id;
    std::string name;
    std::string fingerprint;
    // None when the announcement failed.
    std::unique_ptr<platform::MdnsResponder> mdns;
    runtime::WatchSender<bool> shutdown;
    std::uint16_t port = 0;
};

// When each device's last-seen time was last written.
struct Touches {
    std::mutex mutex;  // guards last
    std::map<std::string, std::chrono::steady_clock::time_point, std::less<>> last;
};

// Deadlines and periods of the connections; tests shorten them.
struct ConnectionOptions {
    // Each of the TLS handshake, the request head and the WebSocket handshake.
    std::chrono::milliseconds step_deadline{10'000};
    // The wait for a WebSocket client's first message.
    std::chrono::milliseconds first_message_deadline{10'000};
    // Between two WebSocket Pings of a session; the first goes out one period after the start.
    std::chrono::milliseconds ping_period{20'000};
    // How long a close frame or a TLS close notification may take before the socket is closed anyway.
    std::chrono::milliseconds close_bound{1'000};
    // Wall-clock milliseconds since 1970 (0 before it), for the recent achievements of the television state.
    std::function<std::int64_t()> unix_ms;
};

// What every connection of one start shares; immutable once built (receivers are copied before use).
struct RemoteServerDeps {
    std::string host_id;
    std::string name;
    std::shared_ptr<boost::asio::ssl::context> tls;
    std::shared_ptr<const pairing::DeviceStore> store;
    std::shared_ptr<pairing::PairingSlot> pairing;
    runtime::WatchReceiver<std::optional<NowPlaying>> now_playing;
    runtime::WatchReceiver<RemoteLightingState> lighting;
    runtime::WatchReceiver<std::optional<MediaState>> media;
    runtime::WatchReceiver<std::optional<MediaArt>> media_art;
    runtime::WatchReceiver<std::vector<Achievement>> achievements;
    // Media commands for the media thread; closed when that thread has gone.
    std::shared_ptr<runtime::Channel<MediaCommand>> media_commands;
    runtime::BroadcastSender<std::string> events;
    std::shared_ptr<std::atomic<std::uint64_t>> connected;
    runtime::WatchReceiver<bool> shutdown;
    std::shared_ptr<Touches> touches;
    runtime::AppHandle* app;
    const runtime::Clock* clock;
    ConnectionOptions options{};
};

class Remote {
  public:
    explicit Remote(RemoteDeps deps);
    Remote(const Remote&) = delete;
    Remote& operator=(const Remote&) = delete;

    [[nodiscard]] const RemoteDeps& deps() const { return deps_; }
    // Every task of the server: starts, accept loops, connections and producers.
    [[nodiscard]] runtime::TaskGroup& tasks() { return tasks_; }

    // The latest start or announcement problem, shown by remote_status. Called from the mDNS responder's
    // thread too.
    void set_last_error(std::optional<std::string> text);
    [[nodiscard]] std::optional<std::string> last_error() const;

    // The one pending pairing; the connection context holds the same slot.
    const std::shared_ptr<pairing::PairingSlot> pairing = std::make_shared<pairing::PairingSlot>();
    // Ids of removed devices, for the open connections to end theirs.
    runtime::BroadcastSender<std::string> events;
    // Paired connections open now.
    const std::shared_ptr<std::atomic<std::uint64_t>> connected =
        std::make_shared<std::atomic<std::uint64_t>>(0);
    // The running server; none while stopped. Lock order: server, then pairing or the mDNS responder's own
    // lock, then last_error.
    runtime::AsyncMutex<std::optional<RemoteRunning>> server;

  private:
    RemoteDeps deps_;
    runtime::TaskGroup tasks_{deps_.runtime};
    mutable std::mutex last_error_mutex_;  // guards last_error_
    std::optional<std::string> last_error_;
};

}  // namespace remote
