// The shared HTTP client against the loopback fake: 1,000 small GETs at concurrency 1, 16 and 64, with
// requests per second and the p50/p99 latency a caller sees, next to the same 1,000 GETs sent one at a time
// through a plain curl easy handle (reused, so both sides keep their connections). "vs_easy" is the client's
// rate divided by the median easy-handle rate. Each figure is repeated; read the medians. Then one request's
// path hop by hop, at concurrency 1, on both sides: from the caller to the server's handler, from the handler
// to the body on the client's side (curl's write callback), and from there back to the caller.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <curl/curl.h>

#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_http_server.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

// Every loop here sends this many requests, so rates and medians compare like with like. It also
// makes the tail figure meaningful: p99 of 1,000 sorted samples leaves ten slower ones above it.
constexpr int kRequestCount = 1000;

// When the server's handler last ran; the hop figures run one request at a time.
std::atomic<Clock::rep> handler_ran{0};

// Function-local statics build the server once, on the first call, and add its route before any
// URL is handed out. All benchmarks in the program share this one server. The handler lambda
// captures nothing because what it writes is a global.
test_support::FakeHttpServer& server() {
    static test_support::FakeHttpServer instance;
    static const bool routed = [] {
        instance.route("GET", "/small", [](const test_support::RecordedRequest&) {
            // Stamped before the response is built, so the building counts towards the
            // server-to-body hop. The atomic holds raw ticks, which Hops::add turns back into a
            // time point of the same steady clock.
            handler_ran = Clock::now().time_since_epoch().count();
            return test_support::FakeResponse{.status = 200,
                                              .headers = {{"Content-Type", "application/json"}},
                                              .body = R"({"response":{"players":[]}})"};
        });
        return true;
    }();
    (void)routed;
    return instance;
}

// Requests per second of each easy-handle repetition; the ratio uses their median.
std::vector<double> easy_rates;

// Takes a copy, so sorting leaves the caller's order alone. An even count gives the upper middle
// value: four rates give index 2, seven give index 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void report(benchmark::State& state, std::vector<std::int64_t> latencies_us, Clock::duration elapsed) {
    std::sort(latencies_us.begin(), latencies_us.end());
    // The position is cut down to a whole index: with 1,000 samples, 0.50 * 999 = 499.5 reads
    // index 499 and 0.99 * 999 = 989.01 reads index 989.
    const auto at = [&](double q) {
        return static_cast<double>(
            latencies_us[static_cast<std::size_t>(q * static_cast<double>(latencies_us.size() - 1))]);
    };
    const double seconds = std::chrono::duration<double>(elapsed).count();
    // The rate divides by wall time for the whole batch, not by the sum of latencies. Overlapping
    // requests can therefore raise the rate even while each of them takes longer.
    state.counters["req_per_s"] = static_cast<double>(latencies_us.size()) / seconds;
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

// libcurl treats any return value other than the number of bytes offered as a write error and
// fails the transfer. Without a callback it would print each body to stdout.
std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void BM_CurlEasyOneAtATime(benchmark::State& state) {
    const std::string url = server().url("/small");
    for (auto _ : state) {
        // One handle serves the whole batch, so its connection can be reused between requests.
        // Creating it and setting its options stay outside the batch's own clock, which starts
        // further down.
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        // Keeps libcurl from using signals, which do not mix well with a process that runs several
        // threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "lumenhaven/0.6.0");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        std::vector<std::int64_t> latencies;
        latencies.reserve(kRequestCount);
        const auto start = Clock::now();
        for (int i = 0; i < kRequestCount; ++i) {
            const auto begin = Clock::now();
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("easy request failed");
                break;
            }
            latencies.push_back(
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin).count());
        }
        const auto elapsed = Clock::now() - start;
        curl_easy_cleanup(easy);
        report(state, latencies, elapsed);
        // One rate is added per repetition. BM_HttpClient reads them for its ratio, so this
        // benchmark has to be registered before it; the default order runs benchmarks as
        // registered.
        easy_rates.push_back(state.counters["req_per_s"]);
    }
}
// One iteration is already a batch of 1,000 requests, so the repetitions supply the statistics.
// Seven is odd, which gives the rates a true middle value.
BENCHMARK(BM_CurlEasyOneAtATime)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_HttpClient(benchmark::State& state) {
    const auto concurrency = static_cast<int>(state.range(0));
    const std::string url = server().url("/small");
    runtime::HttpClient client;
    for (auto _ : state) {
        asio::io_context io;
        std::vector<std::int64_t> latencies;
        latencies.reserve(kRequestCount);
        // The workers share these counters and the latency list without a lock. Only one thread
        // calls io.run(), so coroutines switch only at a co_await. Calling run() from more threads
        // would need synchronisation here.
        int next = 0;
        int failures = 0;
        const auto start = Clock::now();
        // Spawning only queues the workers; they start inside io.run(). Their captures by
        // reference stay valid because run() returns before these locals go away.
        for (int w = 0; w < concurrency; ++w) {
            asio::co_spawn(
                io,
                [&]() -> asio::awaitable<void> {
                    while (next < kRequestCount) {
                        // Claimed before the co_await, with no suspension since the check, so the
                        // total is exact. With 64 workers and next at 999, one worker raises it to
                        // 1,000 and the others leave their loops as they come back.
                        ++next;
                        const auto begin = Clock::now();
                        const auto result = co_await client.send(runtime::HttpRequest(url));
                        // A failed request is counted and the worker carries on, because the batch
                        // is judged only after all workers have ended.
                        if (!result || result->status != 200) {
                            ++failures;
                        }
                        latencies.push_back(
                            std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begin)
                                .count());
                    }
                },
                asio::detached);
        }
        // Returns once no work is left, which means every worker has finished, so the elapsed time
        // covers the slowest one too.
        io.run();
        const auto elapsed = Clock::now() - start;
        // Leaves before report(), so a batch with even one failure publishes no figures.
        if (failures > 0) {
            state.SkipWithError("client request failed");
            break;
        }
        report(state, latencies, elapsed);
        // The list is empty when a filter leaves out the easy-handle benchmark. The counter is
        // then omitted rather than divided by a median of 0.0. As an example, 9,000 requests per
        // second against a median of 10,000 gives 0.9.
        if (!easy_rates.empty()) {
            state.counters["vs_easy"] = state.counters["req_per_s"] / median(easy_rates);
        }
        // The baseline sends one request at a time, so the aim is only shown for the matching
        // concurrency. The label is plain text; nothing checks it.
        if (concurrency == 1) {
            state.SetLabel("aim: vs_easy >= 0.9");
        }
    }
}
BENCHMARK(BM_HttpClient)
    ->Arg(1)
    ->Arg(16)
    ->Arg(64)
    ->Iterations(1)
    ->Repetitions(7)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

namespace {

// The instants of one request: sent by the caller, seen by the server's handler, body on the client's side,
// back with the caller.
struct Hops {
    // One entry per request in each series. They are sorted separately later, so the three hop
    // medians may come from different requests and need not add up to the whole median.
    std::vector<std::int64_t> to_server, server_to_body, body_to_caller, whole;

    // Expects the instants of one request in time order. Stamps at 0, 40, 90 and 100 us give hops
    // of 40, 50 and 10 and a whole of 100. Each difference is truncated to whole microseconds, so
    // hops can sum to slightly less than the whole.
    void add(Clock::time_point sent, Clock::rep handler, Clock::time_point body, Clock::time_point back) {
        const Clock::time_point at_server{Clock::duration(handler)};
        const auto us = [](Clock::duration d) {
            return std::chrono::duration_cast<std::chrono::microseconds>(d).count();
        };
        to_server.push_back(us(at_server - sent));
        server_to_body.push_back(us(body - at_server));
        body_to_caller.push_back(us(back - body));
        whole.push_back(us(back - sent));
    }
    // Sorts the series in place, which loses the request order, so call it after the last add().
    // An empty series reports 0, and 1,000 entries read index 500.
    void report(benchmark::State& state) {
        const auto p50 = [](std::vector<std::int64_t>& v) {
            std::sort(v.begin(), v.end());
            return v.empty() ? 0.0 : static_cast<double>(v[v.size() / 2]);
        };
        state.counters["to_server_p50_us"] = p50(to_server);
        state.counters["server_to_body_p50_us"] = p50(server_to_body);
        state.counters["body_to_caller_p50_us"] = p50(body_to_caller);
        state.counters["whole_p50_us"] = p50(whole);
    }
};

// libcurl may deliver a body in several pieces. Each call overwrites the stamp, so the last piece
// counts. The pointer is the one set as CURLOPT_WRITEDATA.
std::size_t stamp_body(char*, std::size_t size, std::size_t count, void* at) {
    *static_cast<Clock::time_point*>(at) = Clock::now();
    return size * count;
}

void BM_CurlEasyHops(benchmark::State& state) {
    const std::string url = server().url("/small");
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        Clock::time_point body;
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "lumenhaven/0.6.0");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &stamp_body);
        // curl_easy_setopt is variadic and converts nothing, hence the explicit void pointer. The
        // stamp is declared outside the request loop because the handle keeps this address for
        // every transfer.
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, static_cast<void*>(&body));
        Hops hops;
        for (int i = 0; i < kRequestCount; ++i) {
            const auto sent = Clock::now();
            if (curl_easy_perform(easy) != CURLE_OK) {
                state.SkipWithError("easy request failed");
                break;
            }
            // The transfer is complete and no other request is in flight, so both the handler's
            // stamp and the body's belong to this request.
            hops.add(sent, handler_ran, body, Clock::now());
        }
        curl_easy_cleanup(easy);
        hops.report(state);
    }
}
BENCHMARK(BM_CurlEasyHops)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

void BM_HttpClientHops(benchmark::State& state) {
    const std::string url = server().url("/small");
    runtime::HttpClient client;
    for (auto _ : state) {
        asio::io_context io;
        Hops hops;
        int failures = 0;
        asio::co_spawn(
            io,
            [&]() -> asio::awaitable<void> {
                for (int i = 0; i < kRequestCount; ++i) {
                    Clock::time_point body;
                    const auto sent = Clock::now();
                    const auto result = co_await client.send_streaming(runtime::HttpRequest(url),
                                                                       [&](const runtime::HttpChunk&) {
                                                                           // Overwritten by each chunk, so the last one counts,
                                                                           // as in stamp_body on the curl side.
                                                                           body = Clock::now();
                                                                           return true;
                                                                       });
                    // Read before the result is checked, so that work stays out of the last hop.
                    const auto back = Clock::now();
                    if (!result || result->status != 200) {
                        ++failures;
                    }
                    hops.add(sent, handler_ran, body, back);
                }
            },
            asio::detached);
        io.run();
        // Failed requests were added to the hops as well, so the whole set is dropped when there
        // was one.
        if (failures > 0) {
            state.SkipWithError("client request failed");
            break;
        }
        hops.report(state);
    }
}
BENCHMARK(BM_HttpClientHops)->Iterations(1)->Repetitions(5)->ReportAggregatesOnly(true)->UseRealTime();

}  // namespace
