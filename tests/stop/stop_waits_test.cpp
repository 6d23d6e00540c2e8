// Every kind of wait that a task can be in when its group stops (at the exit, the shell stops each group and
// waits for it within a few seconds), each against a peer that never answers: the stop must end the wait
// at once, far inside the wait's own bound, with the task seeing its cancellation, and must leave nothing
// running behind it. The waits that the background passes make run again inside a runtime::Periodic's run,
// which its stop must end the same way.
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "keychain/async_key_store.h"
#include "keychain/key_store.h"
#include "peers.h"
#include "platform/opener.h"
#include "platform/secret_store.h"
#include "remote/server/accept.h"
#include "remote/tv/client.h"
#include "runtime/async/async.h"
#include "runtime/async/async_mutex.h"
#include "runtime/async/bounded.h"
#include "runtime/async/broadcast.h"
#include "runtime/async/channel.h"
#include "runtime/async/oneshot.h"
#include "runtime/async/periodic.h"
#include "runtime/async/select.h"
#include "runtime/async/semaphore.h"
#include "runtime/async/task_group.h"
#include "runtime/async/watch.h"
#include "runtime/command/system_open.h"
#include "runtime/http/http_client.h"
#include "steam_cdp/link.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/fake_http_server.h"
#include "support/fake_steam_debug.h"
#include "support/phone_sim.h"
#include "support/test_objects.h"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// Each wait's own bound is at least this, so a wait that ignores the stop cannot pass the join below.
constexpr auto kFar = std::chrono::milliseconds(30s);
// The stop's answer: every task joined within this. The exit allows 5 s for everything together.
constexpr auto kJoinBound = 3s;
constexpr auto kHour = std::chrono::milliseconds(1h);

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// What the rows' waits work against. Built by a row's `prepare` on the test's thread before the task runs.
struct Peers {
    Peers(runtime::Runtime& on, runtime::TaskGroup& tasks, test_support::TempHome& fixture_home)
        : runtime(on), group(tasks), home(fixture_home) {}

    runtime::Runtime& runtime;
    runtime::TaskGroup& group;
    test_support::TempHome& home;
    std::shared_ptr<db::Db> db;

    // Primitives that nobody sends on, releases or rings; their senders stay open.
    std::optional<runtime::Channel<int>> channel;
    std::optional<asio::experimental::concurrent_channel<void(boost::system::error_code, int)>> asio_channel;
    std::optional<runtime::OneshotSender<int>> oneshot_tx;
    std::optional<runtime::OneshotReceiver<int>> oneshot_rx;
    std::optional<runtime::WatchSender<int>> watch_tx;
    std::optional<runtime::WatchReceiver<int>> watch_rx;
    std::optional<runtime::BroadcastSender<int>> broadcast_tx;
    std::optional<runtime::BroadcastReceiver<int>> broadcast_rx;
    runtime::Semaphore semaphore{0};
    runtime::AsyncMutex<int> mutex;
    std::optional<runtime::AsyncMutex<int>::Guard> mutex_held;

    // Children that never end, and who adopts them.
    std::optional<stop_test::StandIn> stand_in;
    stop_test::RecordingAdopter adopter;
    std::optional<keychain::KeyStore> key_store;
    std::unique_ptr<platform::Opener> opener;

    // Network peers that never answer.
    std::optional<test_support::FakeHttpServer> http_server;
    std::optional<runtime::HttpClient> http;
    std::optional<test_support::FakeSteamDebug> debug;
    std::optional<stop_test::RemoteServer> remote;
    std::optional<tcp::acceptor> listener;
    asio::io_context client_io;
    std::optional<tcp::socket> raw_client;
    std::optional<test_support::RawTls> tls_client;
    std::optional<test_support::PhoneHub> phones;
    std::optional<test_support::Phone> phone;

    void stand_in_on_path(const std::string& name) {
        const auto bin = home.root() / "bin";
        std::filesystem::create_directories(bin);
        stand_in.emplace(bin / name);
        home.set_env("PATH", bin.string() + ":" + std::string(std::getenv("PATH")));
    }
    void silent_http() {
        http_server.emplace();
        http_server->hold();
        http.emplace(runtime::HttpClientOptions{.timeout = kFar});
    }
    void remote_server() {
        remote.emplace(runtime.executor(), db, kFar);
        listener.emplace(runtime.executor(), tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    }
    [[nodiscard]] std::uint16_t port() const { return listener->local_endpoint().port(); }
    // Until `done` holds; false after a bound that only guards against a hung test.
    static bool until(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(10ms);
        }
        return true;
    }
};

using Wait = std::function<asio::awaitable<std::string>(Peers&)>;

struct Row;
void PrintTo(const Row& row, std::ostream* out);

struct Row {
    std::string name;
    // Sets up the peers the wait needs.
    std::function<void(Peers&)> prepare;
    // The wait, inside a task of the group; says how it ended when it returns.
    Wait wait;
    // How the wait ends when the stop reaches it ("aborted": it throws operation_aborted).
    std::string ends;
    // Returns once the wait is under way at the peer (nothing: the task has reached it).
    std::function<void(Peers&)> under_way = {};
    // What must hold after the join: nothing left running.
    std::function<void(Peers&)> after = {};
};

void PrintTo(const Row& row, std::ostream* out) {
    *out << row.name;
}

// How one task's wait ended.
struct Probe {
    std::mutex mutex;  // guards every member
    bool entered = false;
    bool ended = false;
    std::string how;
    bool cancelled = false;
};

asio::awaitable<void> watched(std::shared_ptr<Probe> probe, const Wait& wait, Peers& peers) {
    {
        std::lock_guard lock(probe->mutex);
        probe->entered = true;
    }
    std::string how;
    try {
        auto waiting = wait(peers);
        how = co_await std::move(waiting);
    } catch (const boost::system::system_error& error) {
        how = error.code() == asio::error::operation_aborted ? "aborted" : "error: " + error.code().message();
    } catch (const std::exception& error) {
        how = std::string("exception: ") + error.what();
    }
    const auto state = co_await asio::this_coro::cancellation_state;
    std::lock_guard lock(probe->mutex);
    probe->ended = true;
    probe->how = how;
    probe->cancelled = state.cancelled() != asio::cancellation_type::none;
}

asio::awaitable<std::string> returned(asio::awaitable<void> wait) {
    co_await std::move(wait);
    co_return "returned";
}

// The pid of the stand-in once it runs.
void stand_in_started(Peers& peers) {
    ASSERT_TRUE(peers.stand_in->started()) << "the stand-in never started";
}

// The stand-in was killed and waited for.
void stand_in_reaped(Peers& peers) {
    const auto pid = peers.stand_in->started(0ms);
    ASSERT_TRUE(pid);
    EXPECT_TRUE(stop_test::reaped(*pid)) << "the child still runs or was never waited for";
}

// True when the loopback connection to `port` has nothing in flight towards the server: every byte the
// client sent reached the server's socket (none unacknowledged) and the server read it (none queued).
// After the client sent the start of a message that the wait reads, the server has then reached the wait.
bool server_read_everything(std::uint16_t port) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    bool seen = false;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot;
        std::string local;
        std::string remote;
        std::string state;
        std::string queues;
        fields >> slot >> local >> remote >> state >> queues;
        const auto port_of = [](const std::string& address) {
            return static_cast<std::uint16_t>(std::stoul(address.substr(address.find(':') + 1), nullptr, 16));
        };
        if (state != "01") {  // established only
            continue;
        }
        const auto sent = std::stoul(queues.substr(0, queues.find(':')), nullptr, 16);
        const auto queued = std::stoul(queues.substr(queues.find(':') + 1), nullptr, 16);
        if (port_of(local) == port) {
            seen = true;
            if (queued != 0) {
                return false;
            }
        } else if (port_of(remote) == port && sent != 0) {
            return false;
        }
    }
    return seen;
}

// Once the server's side of the row's one connection has read what the client just sent.
void server_reached_its_read(Peers& p) {
    ASSERT_TRUE(Peers::until([&] { return server_read_everything(p.port()); }))
        << "the server never read what the client sent";
}

asio::awaitable<std::string> http_send(Peers& peers, bool streaming) {
    runtime::HttpRequest request(peers.http_server->url("/manifest"));
    request.timeout = kFar;
    // Named: g++ 12 may destroy twice the by-value arguments of a coroutine call inside a co_await.
    auto sending = streaming ? peers.http->send_streaming(std::move(request),
                                                          [](const runtime::HttpChunk&) { return true; })
                             : peers.http->send(std::move(request));
    const runtime::HttpResult reply = co_await std::move(sending);
    co_return reply ? "answered" : std::string(runtime::http_error_code(reply.error()));
}

// The server's task for one connection, on a socket accepted from the row's listener.
asio::awaitable<std::string> serve_one(Peers& peers) {
    auto [error, socket] = co_await peers.listener->async_accept(kTuple);
    if (error) {
        co_return "accept failed";
    }
    auto connection = remote::server::handle_connection(std::move(socket), peers.remote->deps());
    co_await std::move(connection);
    co_return "returned";
}

std::vector<Row> primitive_rows() {
    return {
        {"SteadyTimer", [](Peers&) {},
         [](Peers&) -> asio::awaitable<std::string> {
             asio::steady_timer timer(co_await asio::this_coro::executor, kHour);
             co_await timer.async_wait(asio::use_awaitable);
             co_return "expired";
         },
         "aborted"},
        {"SleepFor", [](Peers&) {},
         [](Peers&) -> asio::awaitable<std::string> {
             co_await runtime::sleep_for(kHour);
             co_return "slept";
         },
         "aborted"},
        {"ChannelReceive", [](Peers& p) { p.channel.emplace(p.runtime.executor(), 1); },
         [](Peers& p) -> asio::awaitable<std::string> {
             const auto message = co_await p.channel->receive();
             co_return message ? "message" : "none";
         },
         "none"},
        {"ChannelSendWhenFull",
         [](Peers& p) {
             p.channel.emplace(p.runtime.executor(), 1);
             ASSERT_TRUE(p.channel->try_send(1));
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             co_return co_await p.channel->send(2) ? "sent" : "not sent";
         },
         "not sent"},
        {"AsioChannelReceive", [](Peers& p) { p.asio_channel.emplace(p.runtime.executor(), 1); },
         [](Peers& p) -> asio::awaitable<std::string> {
             (void)co_await p.asio_channel->async_receive(asio::use_awaitable);
             co_return "message";
         },
         "error: Channel cancelled"},
        {"Oneshot",
         [](Peers& p) {
             auto [tx, rx] = runtime::make_oneshot<int>(p.runtime.executor());
             p.oneshot_tx.emplace(std::move(tx));
             p.oneshot_rx.emplace(std::move(rx));
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             const auto value = co_await p.oneshot_rx->receive();
             co_return value ? "value" : "closed";
         },
         "closed"},
        {"Watch",
         [](Peers& p) {
             auto [tx, rx] = runtime::make_watch<int>(p.runtime.executor(), 0);
             p.watch_tx.emplace(std::move(tx));
             p.watch_rx.emplace(std::move(rx));
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             co_return co_await p.watch_rx->changed() ? "changed" : "closed";
         },
         "aborted"},
        {"Broadcast",
         [](Peers& p) {
             auto [tx, rx] = runtime::make_broadcast<int>(p.runtime.executor(), 4);
             p.broadcast_tx.emplace(std::move(tx));
             p.broadcast_rx.emplace(std::move(rx));
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             (void)co_await p.broadcast_rx->receive();
             co_return "received";
         },
         "aborted"},
        {"Semaphore", [](Peers&) {},
         [](Peers& p) -> asio::awaitable<std::string> {
             auto permit = co_await p.semaphore.acquire();
             co_return permit.held() ? "permit" : "none";
         },
         "aborted"},
        {"AsyncMutex", [](Peers& p) { p.mutex_held = p.mutex.try_lock(); },
         [](Peers& p) -> asio::awaitable<std::string> {
             (void)co_await p.mutex.lock();
             co_return "locked";
         },
         "aborted"},
        {"SelectFair", [](Peers&) {},
         [](Peers&) -> asio::awaitable<std::string> {
             std::vector<asio::awaitable<int>> choices;
             for (int i = 0; i < 2; ++i) {
                 choices.push_back([]() -> asio::awaitable<int> {
                     co_await runtime::sleep_for(kHour);
                     co_return 1;
                 }());
             }
             auto choosing = runtime::select_fair(std::move(choices));
             (void)co_await std::move(choosing);
             co_return "chosen";
         },
         "aborted"},
        {"BoundedMap", [](Peers&) {},
         [](Peers&) -> asio::awaitable<std::string> {
             const std::vector<int> items{1, 2, 3};
             auto mapping = runtime::bounded_map(items, 2, [](int item) -> asio::awaitable<int> {
                 co_await runtime::sleep_for(kHour);
                 co_return item;
             });
             (void)co_await std::move(mapping);
             co_return "mapped";
         },
         "aborted"},
    };
}

std::vector<Row> child_rows() {
    return {
        {"KeyStoreGet",
         [](Peers& p) {
             p.stand_in_on_path("secret-tool");
             p.key_store.emplace(keychain::system_key_store("com.example.lumenhaven-test"));
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             const keychain::AsyncKeyStore keys{*p.key_store, p.runtime};
             const auto got = co_await keys.get(keychain::kDeviceTokenAccount);
             co_return got ? "answered" : got.error().message();
         },
         "aborted", stand_in_started, stand_in_reaped},
        {"KeyStoreSet",
         [](Peers& p) {
             p.stand_in_on_path("secret-tool");
             p.key_store.emplace(keychain::system_key_store("com.example.lumenhaven-test"));
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             const keychain::AsyncKeyStore keys{*p.key_store, p.runtime};
             auto setting = keys.set(keychain::kDeviceTokenAccount, runtime::Secret("s"));
             const auto set = co_await std::move(setting);
             co_return set ? "answered" : set.error().message();
         },
         "aborted", stand_in_started, stand_in_reaped},
        // The opener program is the desktop's: past the stop, as past its own wait limit, it is handed to
        // the reaper rather than killed, and nothing of ours waits for it.
        {"Opener",
         [](Peers& p) {
             p.stand_in.emplace(p.home.root() / "opener");
             p.opener = platform::system_opener(
                 p.adopter,
                 platform::OpenerOptions{.program = p.stand_in->path().string(), .wait_limit = kFar});
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             auto opening = runtime::open_url_off_thread(p.runtime, *p.opener, "https://a.test/");
             const auto opened = co_await std::move(opening);
             co_return opened ? "opened" : opened.error().message;
         },
         "aborted", stand_in_started,
         [](Peers& p) {
             const auto pid = p.stand_in->started(0ms);
             ASSERT_TRUE(pid);
             EXPECT_EQ(p.adopter.adopted(), std::vector<pid_t>{*pid});
         }},
    };
}

// Past the WebSocket handshake both halves of a connection (its frame reader and the client's side) end on
// the stop, so Asio's operator && hands on both their operation_aborted together.
constexpr const char* kBothHalvesAborted = "exception: multiple exceptions";

std::vector<Row> network_rows() {
    const auto request_arrived = [](Peers& p) {
        ASSERT_TRUE(Peers::until([&] { return p.http_server->request_count() == 1; }));
    };
    return {
        {"HttpSend", [](Peers& p) { p.silent_http(); }, [](Peers& p) { return http_send(p, false); },
         "cancelled", request_arrived},
        {"HttpSendStreaming", [](Peers& p) { p.silent_http(); }, [](Peers& p) { return http_send(p, true); },
         "cancelled", request_arrived},
        {"TvClient",
         [](Peers& p) {
             p.http_server.emplace();
             p.http_server->hold();
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             const remote::tv::TvTarget target{0x7f000001, p.http_server->port(), kFar};
             auto getting = remote::tv::tv_get(target, "/query/device-info");
             const auto reply = co_await std::move(getting);
             co_return reply ? "answered" : "no reply";
         },
         "no reply", request_arrived},
        {"SteamDevToolsWebSocket",
         [](Peers& p) {
             p.debug.emplace();
             p.debug->frames({{test_support::FakeFrame::Kind::hold, ""}});
         },
         [](Peers& p) -> asio::awaitable<std::string> {
             auto evaluating = steam_cdp::evaluate_over_websocket(p.debug->ws_url(), "1", kFar);
             const auto value = co_await std::move(evaluating);
             co_return value ? "answered" : "not connected";
         },
         "not connected",
         [](Peers& p) { ASSERT_TRUE(Peers::until([&] { return p.debug->evaluations().size() == 1; })); }},
        {"RemoteAcceptLoop", [](Peers& p) { p.remote_server(); },
         [](Peers& p) {
             return returned(remote::server::accept_loop(std::move(*p.listener), p.remote->deps(), p.group));
         },
         "aborted"},
        // Each of these sends the start of what its wait reads (a TLS record's first bytes, a request
        // line, a Ping that the WebSocket read answers itself) and goes on once the server has read it.
        {"RemoteTlsHandshake", [](Peers& p) { p.remote_server(); }, serve_one, "returned",
         [](Peers& p) {
             p.raw_client.emplace(p.client_io);
             p.raw_client->connect(tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), p.port()));
             // A handshake record announcing 512 bytes, of which only the first few come.
             const std::string record_start("\x16\x03\x01\x02\x00\x01\x00", 7);
             asio::write(*p.raw_client, asio::buffer(record_start));
             server_reached_its_read(p);
         }},
        {"RemoteRequestHead", [](Peers& p) { p.remote_server(); }, serve_one, "returned",
         [](Peers& p) {
             p.tls_client.emplace(p.port(), p.remote->fingerprint());
             ASSERT_TRUE(p.tls_client->connect());
             ASSERT_TRUE(p.tls_client->write("GET / HTTP/1.1\r\n"));
             server_reached_its_read(p);
         }},
        {"RemoteFirstMessage", [](Peers& p) { p.remote_server(); }, serve_one, kBothHalvesAborted,
         [](Peers& p) {
             p.phones.emplace();
             p.phone.emplace(*p.phones, p.port(), p.remote->fingerprint());
             ASSERT_TRUE(p.phone->connect());
             ASSERT_TRUE(p.phone->send_ping());
             server_reached_its_read(p);
         }},
        {"RemoteSession", [](Peers& p) { p.remote_server(); }, serve_one, kBothHalvesAborted,
         [](Peers& p) {
             const std::string token = p.remote->seed_device();
             p.phones.emplace();
             p.phone.emplace(*p.phones, p.port(), p.remote->fingerprint());
             ASSERT_TRUE(p.phone->connect());
             ASSERT_TRUE(p.phone->hello(token));
             ASSERT_TRUE(p.phone->wait_texts(1)) << "the session's first state";
             ASSERT_TRUE(p.phone->send_ping());
             server_reached_its_read(p);
         }},
    };
}

std::vector<Row> rows() {
    std::vector<Row> all = primitive_rows();
    for (auto part : {child_rows(), network_rows()}) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

class StopWaits : public test_support::DbFixture, public ::testing::WithParamInterface<Row> {
  protected:
    void TearDown() override {
        // Whatever a wait that ignored the stop still holds goes first (its child, its connection), then the
        // runtime, before the peers its tasks refer to.
        peers_.stand_in.reset();
        peers_.phone.reset();
        peers_.http.reset();
        runtime_.stop();
        runtime_.join();
        runtime_.shutdown();
    }

    using Begin = std::function<runtime::Component*(std::shared_ptr<Probe>)>;
    void stop_ends_the_wait(const Begin& begin);

    runtime::Runtime runtime_{test_support::small_runtime()};
    runtime::TaskGroup group_{runtime_, "waits"};
    Peers peers_{runtime_, group_, home_};
};

// Starts the row's wait through `begin`, which gives what owns it; stops that owner once the wait is under
// way, and checks how the wait ended.
void StopWaits::stop_ends_the_wait(const Begin& begin) {
    const Row& row = GetParam();
    peers_.db = db_;
    ASSERT_NO_FATAL_FAILURE(row.prepare(peers_));
    auto probe = std::make_shared<Probe>();
    runtime::Component* started = begin(probe);
    ASSERT_NE(started, nullptr);
    runtime::Component& owner = *started;
    ASSERT_TRUE(Peers::until([&] {
        std::lock_guard lock(probe->mutex);
        return probe->entered;
    }));
    if (row.under_way) {
        ASSERT_NO_FATAL_FAILURE(row.under_way(peers_));
    }
    {
        std::lock_guard lock(probe->mutex);
        ASSERT_FALSE(probe->ended) << "the wait ended before the stop: " << probe->how;
    }

    owner.stop();
    ASSERT_TRUE(owner.join(std::chrono::steady_clock::now() + kJoinBound))
        << "the wait still holds its " << owner.name() << " after the stop";
    {
        std::lock_guard lock(probe->mutex);
        EXPECT_TRUE(probe->ended);
        EXPECT_TRUE(probe->cancelled);
        EXPECT_EQ(probe->how, row.ends);
    }
    if (row.after) {
        row.after(peers_);
    }
}

TEST_P(StopWaits, TheGroupsStopEndsTheWaitAtOnce) {
    stop_ends_the_wait([this](const std::shared_ptr<Probe>& probe) -> runtime::Component* {
        const bool spawned = group_.spawn([probe, this] { return watched(probe, GetParam().wait, peers_); });
        return spawned ? &group_ : nullptr;
    });
}

INSTANTIATE_TEST_SUITE_P(Kinds, StopWaits, ::testing::ValuesIn(rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

// The waits of the background passes (account refresh, play sync, update and poll watch), inside a run of a
// loop whose period is an hour: the loop's stop ends the run's wait as a group's stop ends a task's.
class PeriodicStopWaits : public StopWaits {};

TEST_P(PeriodicStopWaits, TheLoopsStopEndsItsRunsWaitAtOnce) {
    std::optional<runtime::Periodic> loop;
    stop_ends_the_wait([&](const std::shared_ptr<Probe>& probe) -> runtime::Component* {
        loop.emplace("background pass", runtime_, runtime::Periodic::Schedule{.period = kHour},
                     [probe, this] { return watched(probe, GetParam().wait, peers_); });
        loop->start();
        return &*loop;
    });
}

std::vector<Row> background_pass_rows() {
    const std::set<std::string> kinds{"SleepFor", "KeyStoreGet", "KeyStoreSet",
                                      "Opener",   "HttpSend",    "HttpSendStreaming"};
    std::vector<Row> picked;
    for (auto& row : rows()) {
        if (kinds.contains(row.name)) {
            picked.push_back(std::move(row));
        }
    }
    return picked;
}

INSTANTIATE_TEST_SUITE_P(Kinds, PeriodicStopWaits, ::testing::ValuesIn(background_pass_rows()),
                         [](const ::testing::TestParamInfo<Row>& row) { return row.param.name; });

}  // namespace
