// Dispatcher alone, in process: sync calls per second through the real command table, from the name match
// to the answer's JSON text.
#include <benchmark/benchmark.h>

#include "lib/command_table.h"
#include "runtime/command/dispatcher.h"
#include "runtime/command/managed_state.h"
#include "support/io_thread.h"
#include "support/test_objects.h"

namespace {

// Keeps nothing, so a long run does not grow.
class NullApp final : public runtime::AppHandle {
  public:
    void emit(std::string_view, std::string) override {}
    void show_main_window() override {}
    void set_tray_tooltip(std::string text) override { benchmark::DoNotOptimize(text.data()); }
    void request_exit(int) override {}
    runtime::ManagedStates& states() override { return states_; }
    [[nodiscard]] std::string identifier() const override { return "bench"; }

  private:
    runtime::ManagedStates states_;
};

void dispatch_loop(benchmark::State& state, const std::string& name, const std::string& args) {
    test_support::IoThread io;
    NullApp app;
    test_support::TestObjects objects;
    runtime::Dispatcher dispatcher(lib::command_rows(objects.long_lived()), app, {}, io.executor());
    std::size_t answered = 0;
    for (auto _ : state) {
        runtime::CommandCall call{
            name,
            {runtime::CommandPayload::Kind::json, args},
            runtime::CommandResponder([&answered](bool, std::string json) { answered += json.size(); })};
        benchmark::DoNotOptimize(dispatcher.dispatch(std::move(call)));
    }
    benchmark::DoNotOptimize(answered);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_DispatchPing(benchmark::State& state) {
    dispatch_loop(state, "ping", "{}");
}
BENCHMARK(BM_DispatchPing);

// A sync command that reads an optional argument and reaches the application handle.
void BM_DispatchTrayPlayingSet(benchmark::State& state) {
    dispatch_loop(state, "tray_playing_set", R"({"name":"  Half-Life 2  "})");
}
BENCHMARK(BM_DispatchTrayPlayingSet);

void BM_DispatchUnknownName(benchmark::State& state) {
    dispatch_loop(state, "ping_", "{}");
}
BENCHMARK(BM_DispatchUnknownName);

}  // namespace
