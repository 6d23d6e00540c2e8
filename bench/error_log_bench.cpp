// error_log::record under contention: 8 threads x 10,000 records into one folder, crossing the 1 MiB
// rotation several times. Reports throughput and the per-call latency percentiles a caller sees.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "error_log/entry.h"
#include "error_log/error_log.h"
#include "support/temp_home.h"

namespace {

// Eight threads call record on one shared log in a fresh temporary folder, each keeping its
// latencies in a vector of its own, so the samples need no lock. After the join the vectors are
// merged and sorted for the percentiles, and the folder is read to count rotated files. The time
// handed over as the iteration's runs from before the threads start to after the last join, so
// opening the log, the statistics and the cleanup stay out of it.
void BM_ErrorLogRecordEightThreads(benchmark::State& state) {
    constexpr int kThreads = 8;
    constexpr int kPerThread = 10'000;
    for (auto _ : state) {
        const auto dir = test_support::make_temp_dir("error-log-bench");
        // Declared before the log because the uploader refers to it and must not outlive it.
        std::atomic<int> uploads{0};
        auto log = error_log::ErrorLog::open({.app_data_dir = dir,
                                              .client_id = "2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10",
                                              .app_version = "0.6.0",
                                              .os = "linux",
                                              .uploader = [&](error_log::Report) { ++uploads; }});
        std::vector<std::vector<std::int64_t>> latencies(kThreads);
        const auto start = std::chrono::steady_clock::now();
        std::vector<std::thread> workers;
        for (int t = 0; t < kThreads; ++t) {
            // t is copied, since the loop changes it while the worker runs; the rest can be taken
            // by reference because the join comes before the end of the scope.
            workers.emplace_back([&, t] {
                const std::string code = "code_" + std::to_string(t);
                auto& mine = latencies[static_cast<std::size_t>(t)];
                // Growing the vector would fall outside a sample but inside the wall time, and so
                // lower records_per_s.
                mine.reserve(kPerThread);
                for (int i = 0; i < kPerThread; ++i) {
                    const auto before = std::chrono::steady_clock::now();
                    log->record(code, "bench");
                    mine.push_back((std::chrono::steady_clock::now() - before).count());
                }
            });
        }
        for (auto& worker : workers) {
            worker.join();
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        std::vector<std::int64_t> all;
        for (const auto& part : latencies) {
            all.insert(all.end(), part.begin(), part.end());
        }
        std::sort(all.begin(), all.end());
        // Needs the sorted samples. The position is cut to a whole number: of 80,000 samples, p =
        // 0.99 gives 79,199.01 and so index 79,199, and p = 1.0 gives the last. The division takes
        // the clock's ticks as nanoseconds.
        const auto percentile_us = [&](double p) {
            return static_cast<double>(
                       all[static_cast<std::size_t>(p * static_cast<double>(all.size() - 1))]) /
                   1000.0;
        };
        std::uintmax_t rotated_files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "logs")) {
            rotated_files += entry.path().filename() != "error.log" ? 1 : 0;
        }
        state.counters["records_per_s"] = static_cast<double>(all.size()) / seconds;
        state.counters["p50_us"] = percentile_us(0.50);
        state.counters["p99_us"] = percentile_us(0.99);
        state.counters["max_us"] = percentile_us(1.0);
        state.counters["rotated_files"] = static_cast<double>(rotated_files);
        state.counters["uploads"] = uploads.load();
        // Every line has the same length here, so the bytes written tell how often the file was rotated.
        const auto line = error_log::format_line({.app_version = "0.6.0",
                                                  .client_id = "2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10",
                                                  .error_code = "code_0",
                                                  .module = "bench",
                                                  .os = "linux",
                                                  .timestamp = 1'700'000'000});
        // Counted in rotation sizes: a line of 200 bytes would make 16,000,000 bytes, about 15.3
        // at 1 MiB each.
        state.counters["mib_written"] =
            static_cast<double>(line.size() * all.size()) / static_cast<double>(error_log::kRotateAtBytes);
        state.SetIterationTime(seconds);
        log.reset();
        std::filesystem::remove_all(dir);
    }
}
BENCHMARK(BM_ErrorLogRecordEightThreads)
    ->Iterations(1)
    ->Repetitions(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
