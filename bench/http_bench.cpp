// The shared HTTP client against the loopback fake: 1,000 small GETs at concurrency 1, 16 and 64, with
// requests per second and the p50/p99 latency a caller sees, next to the same 1,000 GETs sent one at a time
// through a plain curl easy handle (reused, so both sides keep their connections). "vs_easy" is the client's
// rate divided by the median easy-handle rate. Each figure is repeated; read the medians.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <boost/asio.hpp>
#include <curl/curl.h>

#include "runtime/http_client.h"
#include "support/curl_global.h"
#include "support/fake_http_server.h"

namespace {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr int request_count = 1000;

test_support::FakeHttpServer& server() {
    static test_support::FakeHttpServer instance;
    static const bool routed = [] {
        instance.route("GET", "/small", [](const test_support::RecordedRequest&) {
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void report(benchmark::State& state, std::vector<std::int64_t> latencies_us, Clock::duration elapsed) {
    std::sort(latencies_us.begin(), latencies_us.end());
    const auto at = [&](double q) {
        return static_cast<double>(
            latencies_us[static_cast<std::size_t>(q * static_cast<double>(latencies_us.size() - 1))]);
    };
    const double seconds = std::chrono::duration<double>(elapsed).count();
    state.counters["req_per_s"] = static_cast<double>(latencies_us.size()) / seconds;
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
}

std::size_t discard(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

void BM_CurlEasyOneAtATime(benchmark::State& state) {
    const std::string url = server().url("/small");
    for (auto _ : state) {
        CURL* easy = curl_easy_init();
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_USERAGENT, "lumenhaven/0.6.0");
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &discard);
        std::vector<std::int64_t> latencies;
        latencies.reserve(request_count);
        const auto start = Clock::now();
        for (int i = 0; i < request_count; ++i) {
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
        easy_rates.push_back(state.counters["req_per_s"]);
    }
}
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
        latencies.reserve(request_count);
        int next = 0;
        int failures = 0;
        const auto start = Clock::now();
        for (int w = 0; w < concurrency; ++w) {
            asio::co_spawn(
                io,
                [&]() -> asio::awaitable<void> {
                    while (next < request_count) {
                        ++next;
                        const auto begin = Clock::now();
                        const auto result = co_await client.send(runtime::HttpRequest(url));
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
        io.run();
        const auto elapsed = Clock::now() - start;
        if (failures > 0) {
            state.SkipWithError("client request failed");
            break;
        }
        report(state, latencies, elapsed);
        if (!easy_rates.empty()) {
            state.counters["vs_easy"] = state.counters["req_per_s"] / median(easy_rates);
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
