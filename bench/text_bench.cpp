// Throughput of the text helpers that every name from Steam and Battle.net files passes through.
#include <string>

#include <benchmark/benchmark.h>

#include "runtime/text/json.h"
#include "runtime/text/unicode.h"

namespace {

// Appends whole pieces of 30 bytes, so no multi-byte sequence is cut and the result can be longer
// than asked: 64 gives 90 bytes. Each piece has characters of one to four bytes and the byte FF,
// which is never valid UTF-8, so the lossy path is taken throughout the text.
std::string mixed_text(std::size_t bytes) {
    const std::string piece = "Half-Life \xC2\xA0 \xE3\x80\x80 Caf\xC3\xA9 \xF0\x9F\x8E\xAE \xFF ";
    std::string out;
    while (out.size() < bytes) {
        out += piece;
    }
    return out;
}

void BM_DecodeLossy(benchmark::State& state) {
    const std::string text = mixed_text(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(runtime::unicode::decode_lossy(text));
    }
    // Counts the real length, 90 for the argument 64, so that the throughput is not understated.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_DecodeLossy)->Arg(64)->Arg(64 * 1024);

void BM_ParseRefusingDuplicates(benchmark::State& state) {
    nlohmann::json games = nlohmann::json::array();
    for (int i = 0; i < 1000; ++i) {
        games.push_back({{"appid", i}, {"name", "Game " + std::to_string(i)}, {"playtime_forever", i * 7}});
    }
    // No object here repeats a key, so the parser has no duplicate to stop at and must read to the
    // end.
    const std::string text = nlohmann::json{{"response", {{"games", games}}}}.dump();
    for (auto _ : state) {
        benchmark::DoNotOptimize(runtime::json::parse(text));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_ParseRefusingDuplicates);

}  // namespace
