// The lighting manager's costs: one iteration while an animated theme drives five devices, and the idle
// thread of this build (gate closed) over a minute: its CPU time and how often it wakes.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include "db/db.h"
#include "lighting/manager/manager.h"
#include "settings/lighting_config.h"
#include "support/temp_home.h"

namespace {

using namespace lighting::manager;
using lighting::LightingSource;

class QuietDevice final : public LightingDevice {
  public:
    void show(lighting::Rgb color, std::span<const lighting::Correction> /*corrections*/,
              const std::optional<std::vector<lighting::Target>>& /*only*/) override {
        benchmark::DoNotOptimize(color);
    }
    bool lost() override { return false; }
    std::optional<std::string> problem() override { return std::nullopt; }
};

class AnimatedEnv final : public ManagerEnv {
  public:
    LightingConfig reload_settings() override {
        LightingConfig config;
        config.enabled = true;
        config.sources = {LightingSource::icue, LightingSource::aura, LightingSource::chroma,
                          LightingSource::govee, LightingSource::dualsense};
        config.default_theme =
            lighting::Theme{lighting::Effect::cycle, {"#ff0000", "#00ff00", "#0000ff"}, 80, std::nullopt};
        config.calibration = {lighting::Correction{LightingSource::icue, "kb", 0, {1.0F, 0.9F, 0.8F}}};
        return config;
    }
    std::optional<lighting::Theme> load_app_theme(std::uint32_t) override { return std::nullopt; }
    std::optional<std::vector<std::string>> cached_auto_palette(std::uint32_t) override {
        return std::nullopt;
    }
    void spawn_palette_task(std::uint32_t, std::shared_ptr<PendingSet>) override {}
};

// One iteration 33 ms after the last, in preview mode so that all five sources (govee too) have a device.
void BM_ManagerIterationFiveDevices(benchmark::State& state) {
    AnimatedEnv env;
    const DeviceOpener opener = [](LightingSource source) {
        std::vector<DeviceEntry> entries;
        entries.push_back(DeviceEntry{source, std::make_unique<QuietDevice>(), std::nullopt, {}});
        return entries;
    };
    auto now = std::chrono::steady_clock::now();
    ManagerCore core(env, opener, std::make_shared<StatusCell>(), now);
    core.on_message(
        Preview{lighting::Theme{lighting::Effect::breathing, {"#ff8800", "#0088ff"}, 90, std::nullopt}}, now);
    core.iterate(now);
    for (auto _ : state) {
        now += std::chrono::milliseconds(33);
        core.iterate(now);
        // A preview lasts 10 s: renew it without counting a message per iteration.
        if (state.iterations() % 200 == 0) {
            state.PauseTiming();
            core.on_message(Preview{lighting::Theme{
                                lighting::Effect::breathing, {"#ff8800", "#0088ff"}, 90, std::nullopt}},
                            now);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ManagerIterationFiveDevices);

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Voluntary context switches of every thread of the process: each wait that ends is one.
long context_switches() {
    long total = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream status(entry.path() / "status");
        std::string line;
        while (std::getline(status, line)) {
            if (line.starts_with("voluntary_ctxt_switches:")) {
                total += std::stol(line.substr(line.find(':') + 1));
            }
        }
    }
    return total;
}

// The program's manager over a fresh database with the gate closed; the main thread sleeps, so the
// process's CPU time and wake-ups are the manager's.
void BM_ManagerIdleGateClosed(benchmark::State& state) {
    test_support::TempHome home;
    auto db = db::open(home.data_home() / "app");
    if (!db) {
        state.SkipWithError("database");
        return;
    }
    auto read_config = [db = *db] { return settings::lighting_config(*db, [] { return false; }); };
    auto spawned = spawn(ProgramDeps{*db, read_config, {}, null_opener()});
    if (!spawned) {
        state.SkipWithError("thread");
        return;
    }
    const auto seconds = static_cast<double>(state.range(0));
    double cpu = 0;
    long wakes = 0;
    for (auto _ : state) {
        const double cpu_before = cpu_seconds();
        const long wakes_before = context_switches();
        std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
        cpu = cpu_seconds() - cpu_before;
        wakes = context_switches() - wakes_before - 1;  // the main thread's own sleep
    }
    state.counters["cpu_percent_of_a_core"] = 100.0 * cpu / seconds;
    state.counters["wakeups_per_second"] = static_cast<double>(wakes) / seconds;
    spawned->thread->stop();
    (void)spawned->thread->join(std::chrono::steady_clock::now() + std::chrono::seconds(5));
}
BENCHMARK(BM_ManagerIdleGateClosed)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
