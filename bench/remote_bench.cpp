// The remote server's costs: a start with a stored identity (fake key store and responder) until it
// listens, the generation of a new identity, and the fan-out of one watch to 200 waiting receivers.
#include <algorithm>
#include <chrono>
#include <future>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include "keychain/key_store.h"
#include "remote/identity.h"
#include "remote/lifecycle.h"
#include "remote/remote.h"
#include "runtime/async/async.h"
#include "runtime/async/watch.h"
#include "support/fake_app.h"
#include "support/fake_mdns.h"
#include "support/fake_secret_store.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

double percentile_ms(std::vector<std::int64_t>& ns, double p) {
    std::sort(ns.begin(), ns.end());
    return static_cast<double>(ns[static_cast<std::size_t>(p * static_cast<double>(ns.size() - 1))]) / 1e6;
}

// start_server to listening, then stop_if_idle; 100 cycles per run, p50 and p90 reported.
void BM_RemoteStartToListening(benchmark::State& state) {
    runtime::RuntimeOptions options;
    options.io_threads = 2;
    options.blocking_threads = 2;
    runtime::Runtime rt(options);
    test_support::FakeApp app;
    test_support::MemoryKeys keys;
    test_support::FakeMdns mdns;
    auto made = remote::generate_identity();
    keys.put(std::string(keychain::kRemoteTlsAccount), remote::write_stored_identity(*made).reveal());
    // A wide loopback range: a stopped listener closes a moment later, so a quick restart takes the next.
    remote::Remote remote(remote::RemoteDeps{app,
                                             rt,
                                             keys.store,
                                             {},
                                             mdns,
                                             runtime::system_clock(),
                                             remote::ListenOptions{"127.0.0.1", 47700, 47799},
                                             [] { return std::string("bench-host"); },
                                             [] { return std::vector<platform::Ipv4Interface>{}; },
                                             {}});
    std::vector<std::int64_t> ns;
    for (auto _ : state) {
        for (int cycle = 0; cycle < 100; ++cycle) {
            const auto start = Clock::now();
            auto started =
                asio::co_spawn(rt.executor(), remote::start_server(remote), asio::use_future).get();
            ns.push_back((Clock::now() - start).count());
            if (!started) {
                state.SkipWithError(started.error().c_str());
                // Its tasks use what is declared after it.
                rt.stop();
                rt.join();
                rt.shutdown();
                return;
            }
            remote::stop_if_idle(remote);
        }
    }
    state.counters["p50_ms"] = percentile_ms(ns, 0.5);
    state.counters["p90_ms"] = percentile_ms(ns, 0.9);
    rt.stop();
    rt.join();
    rt.shutdown();
}
BENCHMARK(BM_RemoteStartToListening)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RemoteIdentityGeneration(benchmark::State& state) {
    for (auto _ : state) {
        auto made = remote::generate_identity();
        benchmark::DoNotOptimize(made);
    }
}
BENCHMARK(BM_RemoteIdentityGeneration)->Unit(benchmark::kMillisecond);

// 200 receivers wait on one watch; 10,000 publishes on one thread. Reports wake-ups per publish and the
// time per publish including the receivers' work.
void BM_WatchFanout(benchmark::State& state) {
    constexpr int kReceivers = 200;
    constexpr int kPublishes = 10'000;
    for (auto _ : state) {
        asio::io_context io;
        auto watch = runtime::make_watch<int>(io.get_executor(), 0);
        long wakeups = 0;
        for (int i = 0; i < kReceivers; ++i) {
            asio::co_spawn(
                io,
                [&wakeups, mine = watch.first.subscribe()]() mutable -> asio::awaitable<void> {
                    while (co_await mine.changed()) {
                        ++wakeups;
                    }
                },
                asio::detached);
        }
        io.poll();
        const auto start = Clock::now();
        for (int i = 1; i <= kPublishes; ++i) {
            watch.first.send_replace(i);
            io.poll();
        }
        const auto elapsed = Clock::now() - start;
        state.counters["wakeups_per_publish"] = static_cast<double>(wakeups) / kPublishes;
        state.counters["us_per_publish"] =
            std::chrono::duration<double, std::micro>(elapsed).count() / kPublishes;
        { auto closing = std::move(watch); }
        io.run();
    }
}
BENCHMARK(BM_WatchFanout)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
