// The remote server under load, on loopback only. Correctness (counts, order, exactly once, close codes) is
// checked and fails the run; times are printed, never judged.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/strand.hpp>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include "db/db.h"
#include "figures.h"
#include "remote/digest.h"
#include "remote/identity.h"
#include "remote/pairing/devices.h"
#include "remote/pairing/random.h"
#include "remote/remote.h"
#include "remote/server/accept.h"
#include "remote/server/tls.h"
#include "runtime/async/async.h"
#include "runtime/async/clock.h"
#include "runtime/async/task_group.h"
#include "runtime/crypto/random.h"
#include "support/fake_app.h"
#include "support/phone_sim.h"
#include "support/temp_home.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc once a frame is inlined here, but not
// into the matching member operator delete, and calls the pair mismatched; both go through asio's own
// recycling allocator.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using test_support::Phone;

// The defaults are the smoke run. The full run fills the fields by position in main, so a new
// field or another order must be matched there.
struct Plan {
    bool smoke = true;
    int devices = 20;
    // Must not be zero and should divide 1000, because the gap between values is worked out in
    // whole milliseconds.
    int fanout_rate = 2;  // values a second
    std::chrono::seconds fanout_time{10};
    int request_rate = 2;  // per session and second
    std::chrono::seconds request_time{2};
    int removals = 2;
    // Zero skips the idle stage.
    std::chrono::seconds idle_time{0};
};

// A failed check is counted and the run goes on, so that one run can report several failures. The
// count decides the exit status.
int failures = 0;
void check(bool ok, const std::string& what) {
    if (!ok) {
        ++failures;
        std::printf("FAILED: %s\n", what.c_str());
    }
}

double ms_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// CPU seconds of this process's threads except `excluded` (the phones' and the driver's).
double cpu_seconds_except(const std::set<int>& excluded) {
    // Only live threads are listed, so the time of a thread that has ended drops out of the sum. A
    // difference of two readings is meaningful as long as no counted thread ends between them.
    double total = 0;
    const long ticks = sysconf(_SC_CLK_TCK);
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        const int tid = std::stoi(entry.path().filename().string());
        if (excluded.contains(tid)) {
            continue;
        }
        // The kernel counts in clock ticks, and sysconf tells how many make a second: at 100 ticks
        // a second, a count of 250 is 2.5 seconds.
        total += static_cast<double>(e2e::cpu_ticks(entry.path() / "stat")) / static_cast<double>(ticks);
    }
    return total;
}

// Keeps both ends of a watch together: first is the sender that the driver publishes through,
// second the receiver that the server's dependencies are built from.
template <class T>
struct Watch {
    explicit Watch(const boost::asio::any_io_executor& executor, T initial)
        : pair(runtime::make_watch<T>(executor, std::move(initial))) {}
    std::pair<runtime::WatchSender<T>, runtime::WatchReceiver<T>> pair;
};

// The server of one run: the accept loop on 127.0.0.1 with a fresh database.
class LoadServer {
  public:
    // Anything that fails here ends the process at once, since without a server there is nothing
    // to measure.
    LoadServer() {
        auto opened = db::open(home_.data_home() / "app", runtime::system_clock());
        if (!opened) {
            std::printf("database: %s\n", opened.error().message().c_str());
            std::exit(1);
        }
        db_ = *opened;
        app_.states().manage(db_);
        auto stored = remote::generate_identity();
        identity_ = *remote::identity_from_pem(*stored);
        auto tls = remote::server::make_tls_context(identity_);
        const auto executor = runtime_.executor();
        auto commands = std::make_shared<runtime::Channel<remote::MediaCommand>>(executor, 64);
        // Closed before the server sees it: nothing in this run takes media commands.
        commands->close();
        // Filled by position, so the order must follow the declaration of RemoteServerDeps. The
        // object is const and shared, and changes reach the sessions through the watches, the
        // broadcast and the counter in it.
        ctx_ = std::make_shared<const remote::RemoteServerDeps>(remote::RemoteServerDeps{
            "host-load",
            "Load",
            *tls,
            std::make_shared<const remote::pairing::DeviceStore>(db_, runtime::system_clock()),
            std::make_shared<remote::pairing::PairingSlot>(),
            now_playing.pair.second,
            lighting.pair.second,
            media.pair.second,
            art.pair.second,
            achievements.pair.second,
            commands,
            events,
            connected,
            shutdown.pair.second,
            std::make_shared<remote::Touches>(),
            &app_,
            &runtime::system_clock(),
            {}});
        using boost::asio::ip::tcp;
        // Port 0 lets the system choose a free port, so runs do not collide. The port has to be
        // read before the acceptor is moved into the accept loop.
        tcp::acceptor listener(executor, tcp::endpoint(boost::asio::ip::make_address_v4("127.0.0.1"), 0));
        port = listener.local_endpoint().port();
        if (!tasks_.spawn(remote::server::accept_loop(std::move(listener), ctx_, tasks_))) {
            std::exit(1);
        }
    }
    // The runtime is stopped and joined here, before any member is destroyed. Most members are
    // declared after the runtime and would otherwise go first, while its threads could still be
    // using them.
    ~LoadServer() {
        shutdown.pair.first.send_replace(true);
        runtime_.stop();
        runtime_.join();
        runtime_.shutdown();
    }

    // Returns pairs of id and token in the order of insertion. The database gets only the hash of
    // a token, so this result is the one place where the phones can get the plain value.
    std::vector<std::pair<std::string, std::string>> seed(int count) {
        std::vector<std::pair<std::string, std::string>> out;
        for (int i = 0; i < count; ++i) {
            const std::string id = runtime::new_uuid_v4().value();
            // A fresh token for each device, which ties a session to exactly one row.
            const std::string token = remote::pairing::random_hex(32).value();
            const remote::pairing::PairedDevice device{id, "phone " + std::to_string(i), "ios", 1,
                                                       std::nullopt};
            if (!remote::pairing::insert_device(*db_, device, remote::sha256_hex(token))) {
                std::exit(1);
            }
            out.emplace_back(id, token);
        }
        return out;
    }
    // Counts devices with a last-seen time. Seeded rows start without one, so the count begins at
    // zero and rises as devices connect.
    int touched() {
        int count = 0;
        const auto devices = remote::pairing::list_devices(*db_).value();
        for (const auto& device : devices) {
            count += device.last_seen_at ? 1 : 0;
        }
        return count;
    }
    // Empty both for an unknown id and for a device that was never seen.
    std::optional<std::int64_t> last_seen(const std::string& id) {
        const auto devices = remote::pairing::list_devices(*db_).value();
        for (const auto& device : devices) {
            if (device.id == id) {
                return device.last_seen_at;
            }
        }
        return std::nullopt;
    }
    void remove(const std::string& id) {
        (void)remote::pairing::delete_device(*db_, id);
        // Sent after the row is gone, so that whoever hears of the removal no longer finds the
        // device in the database.
        events.send(id);
    }
    [[nodiscard]] const std::string& fingerprint() const { return identity_.fingerprint; }

    // Declared first and so destroyed last: the directory outlives the database opened in it.
    test_support::TempHome home_;
    // Has to stay above the task group and the watches, whose initialisers use it.
    runtime::Runtime runtime_{runtime::RuntimeOptions{2, 2}};
    runtime::TaskGroup tasks_{runtime_};
    test_support::FakeApp app_;
    std::shared_ptr<db::Db> db_;
    remote::RemoteIdentity identity_;
    Watch<std::optional<remote::NowPlaying>> now_playing{runtime_.executor(), std::nullopt};
    Watch<remote::RemoteLightingState> lighting{runtime_.executor(), {}};
    Watch<std::optional<remote::MediaState>> media{runtime_.executor(), std::nullopt};
    Watch<std::optional<remote::MediaArt>> art{runtime_.executor(), std::nullopt};
    Watch<std::vector<remote::Achievement>> achievements{runtime_.executor(), {}};
    Watch<bool> shutdown{runtime_.executor(), false};
    // Only the sender is kept, for the server's dependencies and for remove.
    runtime::BroadcastSender<std::string> events{
        runtime::make_broadcast<std::string>(runtime_.executor(), remote::kEventCapacity).first};
    // Atomic because server threads change it while main polls it in the removal stage.
    std::shared_ptr<std::atomic<std::uint64_t>> connected = std::make_shared<std::atomic<std::uint64_t>>(0);
    std::shared_ptr<const remote::RemoteServerDeps> ctx_;
    std::uint16_t port = 0;
};

// The phones live in this same process, so their memory is part of the figure.
long rss_kb() {
    return e2e::tree_rss_kb(getpid());
}

// Gives an empty string for text that is not JSON, for other message types and for a state with no
// game. Parsing has exceptions turned off, so bad text yields a value that is not an object.
std::string now_playing_id(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || json.value("type", "") != "state" || !json["nowPlaying"].is_object()) {
        return "";
    }
    return json["nowPlaying"]["id"].get<std::string>();
}

// The percentiles are in milliseconds, the CPU time in seconds.
struct Fanout {
    double p50 = 0;
    double p99 = 0;
    double cpu = 0;
};

// Publishes `values` now-playing values at `rate` a second; every session must end holding the last one.
Fanout fan_out(LoadServer& server, std::vector<std::unique_ptr<Phone>>& phones, const Plan& plan,
               const std::set<int>& excluded, const Phone* slow) {
    // 2 a second for 10 seconds gives 20 values in the smoke run; 10 a second for 30 seconds gives
    // 300 in the full run.
    const int values = plan.fanout_rate * static_cast<int>(plan.fanout_time.count());
    std::vector<Clock::time_point> published(static_cast<std::size_t>(values));
    // The clock count makes the ids of each fan-out distinct, so values of an earlier one that are
    // still in a phone's log are not matched against this one's times.
    const std::string prefix = "run" + std::to_string(Clock::now().time_since_epoch().count()) + "-";
    const double cpu_before = cpu_seconds_except(excluded);
    const auto start = Clock::now();
    for (int i = 0; i < values; ++i) {
        // Each wake-up is worked out from the common start, so a late one does not push back those
        // after it. At 2 a second, value 3 is due after 1500 ms.
        std::this_thread::sleep_until(start + i * std::chrono::milliseconds(1000 / plan.fanout_rate));
        remote::NowPlaying game;
        game.id = prefix + std::to_string(i);
        game.started_at = i;
        // Noted before the send, so the latency includes the publishing itself.
        published[static_cast<std::size_t>(i)] = Clock::now();
        // A watch holds only its newest value, so a session that falls behind may skip some. That
        // is why only the last value is required of each session, and why there may be fewer
        // latencies than values times sessions.
        server.now_playing.pair.first.send_replace(game);
    }
    const std::string last = prefix + std::to_string(values - 1);
    std::vector<double> latencies;
    for (const auto& phone : phones) {
        // A phone that has stopped reading cannot show the last value, so it is left out of both
        // the check and the latencies.
        if (phone.get() == slow) {
            continue;
        }
        const bool holds = phone->wait_until(
            [&](const std::vector<test_support::Received>& log) {
                return !log.empty() && now_playing_id(log.back().text) == last;
            },
            10s);
        check(holds, "a session did not end holding the last now-playing value");
        for (const auto& message : phone->messages()) {
            const auto id = now_playing_id(message.text);
            if (id.starts_with(prefix)) {
                // What follows the prefix is the index into the publish times: an id ending in
                // "-7" is compared with published[7].
                const auto seq = std::stoul(id.substr(prefix.size()));
                latencies.push_back(ms_between(published[seq], message.at));
            }
        }
    }
    Fanout out;
    // Read after the waits, so the cost of delivering the last value is included.
    out.cpu = cpu_seconds_except(excluded) - cpu_before;
    out.p50 = e2e::percentile(latencies, 0.50);
    out.p99 = e2e::percentile(latencies, 0.99);
    return out;
}

// Every session sends pings (t = sequence) and lighting commands (rid = sequence) alternately.
void requests(std::vector<std::unique_ptr<Phone>>& phones, const Plan& plan) {
    // 4 requests for each phone in the smoke run, 150 in the full run.
    const int per_phone = plan.request_rate * static_cast<int>(plan.request_time.count());
    std::vector<std::size_t> base(phones.size());
    for (std::size_t i = 0; i < phones.size(); ++i) {
        // The texts a phone already holds come from the earlier stages and are skipped when the
        // replies are read.
        base[i] = phones[i]->texts().size();
    }
    std::vector<std::vector<Clock::time_point>> sent(
        phones.size(), std::vector<Clock::time_point>(static_cast<std::size_t>(per_phone)));
    // Driver d serves the phones d, d + 4, d + 8 and so on. Each row of send times is thus written
    // by one thread only, and it is read after the join.
    constexpr std::size_t kDrivers = 4;
    std::vector<std::thread> drivers;
    const auto start = Clock::now();
    const auto gap = std::chrono::microseconds(1'000'000 / plan.request_rate);
    for (std::size_t d = 0; d < kDrivers; ++d) {
        drivers.emplace_back([&, d] {
            for (int k = 0; k < per_phone; ++k) {
                // All drivers follow one timetable; one that is behind does not sleep and sends at
                // once until it has caught up.
                std::this_thread::sleep_until(start + k * gap);
                for (std::size_t i = d; i < phones.size(); i += kDrivers) {
                    const std::string seq = std::to_string(k);
                    // Stored before the send, because the reply may arrive before send_text
                    // returns.
                    sent[i][static_cast<std::size_t>(k)] = Clock::now();
                    // Even numbers go out as pings and odd ones as lighting commands, so the
                    // replies must come back interleaved across two kinds of request.
                    const bool ok =
                        k % 2 == 0
                            ? phones[i]->send_text(R"({"type":"ping","t":)" + seq + "}")
                            : phones[i]->send_text(R"({"type":"lighting.setEnabled","enabled":true,"rid":")" +
                                                   seq + R"("})");
                    check(ok, "a request could not be sent");
                }
            }
        });
    }
    for (auto& driver : drivers) {
        driver.join();
    }
    std::vector<double> round_trips;
    for (std::size_t i = 0; i < phones.size(); ++i) {
        const bool all = phones[i]->wait_texts(base[i] + static_cast<std::size_t>(per_phone), 15s);
        check(all, "a session did not answer every request");
        const auto messages = phones[i]->messages();
        std::vector<int> order;
        std::size_t texts = 0;
        for (const auto& message : messages) {
            // Entries that are not text are passed over without being counted. With a base of 3,
            // the texts numbered 0, 1 and 2 are skipped and reading starts at the fourth.
            if (message.kind != test_support::Received::Kind::text || texts++ < base[i]) {
                continue;
            }
            const auto json = nlohmann::json::parse(message.text);
            int seq = -1;
            if (json["type"] == "pong") {
                // The sequence comes back as a JSON number; values this small are exact in a
                // double.
                seq = static_cast<int>(json["t"].get<double>());
            } else if (json["type"] == "error" && json["rid"].is_string()) {
                // For a lighting command, the answer counted is an error that carries its rid,
                // which was sent as a string.
                seq = std::stoi(json["rid"].get<std::string>());
            } else {
                continue;  // a state of the fan-out, not a reply
            }
            order.push_back(seq);
            round_trips.push_back(ms_between(sent[i][static_cast<std::size_t>(seq)], message.at));
        }
        // The right count together with order[k] == k rules out gaps, repeats and swaps at once:
        // 0, 1, 1, 3 has the right length but fails at k = 2.
        bool in_order = static_cast<int>(order.size()) == per_phone;
        for (std::size_t k = 0; in_order && k < order.size(); ++k) {
            in_order = order[k] == static_cast<int>(k);
        }
        check(in_order, "replies of a session missing, repeated or out of order");
    }
    std::printf("requests: %zu sessions x %d: round trip p50 %.2f ms, p99 %.2f ms\n", phones.size(),
                per_phone, e2e::percentile(round_trips, 0.5), e2e::percentile(round_trips, 0.99));
}

}  // namespace

// The stages share the same phones and run in the order of the code, not of their numbers. The
// removal burst takes devices from the front, so the television stage uses the last one.
int main(int argc, char** argv) {
    Plan plan;
    if (argc > 1 && std::string(argv[1]) == "--full") {
        // 200 devices, 10 values a second for 30 seconds, 5 requests a second for 30 seconds, 20
        // removals and 60 seconds for each idle measurement.
        plan = Plan{false, 200, 10, 30s, 5, 30s, 20, 60s};
    }
    const auto run_start = Clock::now();
    // Declared before the hub and the phones, so it is destroyed after them.
    LoadServer server;
    test_support::PhoneHub hub(2);
    std::set<int> excluded;
    for (const int tid : hub.thread_ids()) {
        excluded.insert(tid);
    }
    // The main thread publishes and measures, so its time must not be charged to the server.
    excluded.insert(static_cast<int>(gettid()));
    const auto seeded = server.seed(plan.devices);
    // Taken after seeding and before any phone exists, as the base for the memory of a session.
    const long idle_rss = rss_kb();

    // 1. Connect storm.
    std::vector<std::unique_ptr<Phone>> phones;
    // Phone i goes with seeded device i throughout; the removal stage relies on this pairing.
    for (int i = 0; i < plan.devices; ++i) {
        phones.push_back(std::make_unique<Phone>(hub, server.port, server.fingerprint()));
    }
    const auto storm = Clock::now();
    {
        std::vector<std::thread> connecting;
        constexpr int kConnectors = 8;
        for (int c = 0; c < kConnectors; ++c) {
            connecting.emplace_back([&, c] {
                // Thread c takes every eighth phone: thread 3 connects phones 3, 11, 19 and so on.
                for (std::size_t i = static_cast<std::size_t>(c); i < phones.size(); i += kConnectors) {
                    check(phones[i]->connect() && phones[i]->hello(seeded[i].second),
                          "a phone could not connect");
                }
            });
        }
        for (auto& thread : connecting) {
            thread.join();
        }
    }
    // Starts at the beginning of the storm, so the printed time is zero rather than meaningless if
    // no phone got a state.
    Clock::time_point last_state = storm;
    for (const auto& phone : phones) {
        check(phone->wait_texts(1, 10s), "a phone got no first state");
        const auto messages = phone->messages();
        if (!messages.empty()) {
            // The log also holds the end of a session, so a first entry that is not text means the
            // phone was refused.
            check(messages.front().kind == test_support::Received::Kind::text, "a phone was closed at once");
            last_state = std::max(last_state, messages.front().at);
        }
    }
    // Every device must have a last-seen time by now, since each phone has said hello with its own
    // token.
    check(server.touched() == plan.devices, "touches: " + std::to_string(server.touched()));
    std::printf("connect storm: %d phones, last first state after %.1f ms\n", plan.devices,
                ms_between(storm, last_state));
    const long sessions_rss = rss_kb();
    std::printf("memory: %ld kB idle, %ld kB with %d sessions (%.1f kB a session, phones included)\n",
                idle_rss, sessions_rss, plan.devices,
                static_cast<double>(sessions_rss - idle_rss) / plan.devices);

    // 2. Fan-out.
    const auto fan = fan_out(server, phones, plan, excluded, nullptr);
    std::printf("fan-out: %d values to %d sessions: p50 %.2f ms, p99 %.2f ms, server CPU %.2f s\n",
                plan.fanout_rate * static_cast<int>(plan.fanout_time.count()), plan.devices, fan.p50, fan.p99,
                fan.cpu);

    // 4. Slow reader during a second fan-out (full run only: the smoke run keeps within 15 s).
    if (!plan.smoke) {
        phones.front()->pause_reading();
        const long rss_before = rss_kb();
        const auto slow = fan_out(server, phones, plan, excluded, phones.front().get());
        // Read while the phone is still paused, so that data held back for it shows up in the
        // growth.
        const long rss_after = rss_kb();
        // Has to come before the request stage, in which this phone must answer like the others.
        phones.front()->resume_reading();
        std::printf("slow reader: RSS growth %ld kB; others p99 %.2f ms (without: %.2f ms)\n",
                    rss_after - rss_before, slow.p99, fan.p99);
    }

    // 3. Requests.
    requests(phones, plan);

    // 6. Removal burst.
    const auto burst = Clock::now();
    for (int i = 0; i < plan.removals; ++i) {
        server.remove(seeded[static_cast<std::size_t>(i)].first);
    }
    Clock::time_point last_close = burst;
    for (int i = 0; i < plan.devices; ++i) {
        const auto& phone = phones[static_cast<std::size_t>(i)];
        if (i < plan.removals) {
            // The removed devices have the lowest indexes, so all of them are waited for before
            // the first kept one is looked at.
            const auto end = phone->wait_end(5s);
            check(end && end->code == 4401, "a removed device was not closed with 4401");
            if (end) {
                last_close = std::max(last_close, end->at);
            }
        } else {
            // A wait of zero only asks whether an end has already arrived.
            check(!phone->wait_end(0ms), "a kept device was closed");
        }
    }
    // A removed session leaves the count after the phone answered its close frame, which is after the
    // phone saw the 4401: give the last ones a moment to finish the closing handshake.
    const auto kept = static_cast<std::uint64_t>(plan.devices - plan.removals);
    const auto settle_by = Clock::now() + 5s;
    // Ends as soon as the count is right, or after 5 seconds at the latest; the check below then
    // decides.
    while (server.connected->load() != kept && Clock::now() < settle_by) {
        std::this_thread::sleep_for(1ms);
    }
    check(server.connected->load() == kept, "connected count");
    std::printf("removal burst: %d removed, last 4401 after %.1f ms, %llu sessions open\n", plan.removals,
                ms_between(burst, last_close), static_cast<unsigned long long>(server.connected->load()));

    // 5. Television route under wrk (full run, when wrk is installed).
    if (!plan.smoke) {
        // The last device is never among the removed ones, as there are fewer removals than
        // devices.
        const auto& [tv_id, tv_token] = seeded.back();
        const std::string command = "wrk -t2 -c16 -d20s --latency -H 'Authorization: Bearer " + tv_token +
                                    "' https://127.0.0.1:" + std::to_string(server.port) +
                                    "/v1/tv/state 2>&1";
        // The shell returns zero only if it finds the program.
        if (std::system("command -v wrk >/dev/null 2>&1") == 0) {
            // Taken just before the load begins, as the reference for the last-seen check.
            const auto started = runtime::system_clock().unix_now();
            std::FILE* out = popen(command.c_str(), "r");
            std::array<char, 512> line{};
            std::printf("television route (wrk -t2 -c16 -d20s):\n");
            while (out != nullptr && std::fgets(line.data(), line.size(), out) != nullptr) {
                std::printf("  %s", line.data());
            }
            if (out != nullptr) {
                pclose(out);
            }
            // One write at the first request; a write per request would leave the time of the last one.
            const auto seen = server.last_seen(tv_id);
            // Times are whole seconds, so one second of slack is allowed. If the load starts at
            // 1000, a write at 1000 or 1001 passes, while one at 1020, near the end of the 20
            // seconds, fails.
            check(seen && *seen <= started + 1,
                  "the television device's last-seen was written again within a minute");
        } else {
            std::printf("television route: wrk is not installed, skipped\n");
        }
    }

    // 7. Idle.
    if (plan.idle_time.count() > 0) {
        phones.resize(5);
        // Lets the closing of the dropped phones finish, so that its cost does not fall into the
        // idle figure.
        std::this_thread::sleep_for(1s);
        double before = cpu_seconds_except(excluded);
        std::this_thread::sleep_for(plan.idle_time);
        std::printf("idle: %.3f CPU s over %lld s with 5 sessions\n", cpu_seconds_except(excluded) - before,
                    static_cast<long long>(plan.idle_time.count()));
        // Destroys the remaining phones, which leaves the server alone for the second measurement.
        phones.clear();
        std::this_thread::sleep_for(1s);
        before = cpu_seconds_except(excluded);
        std::this_thread::sleep_for(plan.idle_time);
        std::printf("idle: %.3f CPU s over %lld s with 0 sessions\n", cpu_seconds_except(excluded) - before,
                    static_cast<long long>(plan.idle_time.count()));
    }

    // The server stops: every remaining session gets 1001.
    server.shutdown.pair.first.send_replace(true);
    // The idle stage empties the list, so this loop has phones to look at only when that stage was
    // skipped, as in the smoke run.
    for (const auto& phone : phones) {
        // A last entry that is text marks a session still open; the removed devices already have
        // their end in the log and are passed over.
        if (phone->messages().back().kind == test_support::Received::Kind::text) {
            const auto end = phone->wait_end(5s);
            check(end && end->code == 1001, "a session was not closed with 1001");
        }
    }
    std::printf("%s run: %.1f s, %d failures\n", plan.smoke ? "smoke" : "full",
                ms_between(run_start, Clock::now()) / 1000, failures);
    // Only the checks decide the exit status; the printed times have no influence on it.
    return failures == 0 ? 0 : 1;
}
