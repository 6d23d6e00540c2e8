// The binary KeyValues reader on the sizes the achievements feed meets: a schema of 2,000 achievements with
// names and descriptions in 10 languages (read once per game), and a statistics file of 2,000 unlock times
// (read at every change of the file while a game plays).
#include <cstdint>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "remote/achievements/keyvalues.h"
#include "support/kv_writer.h"

namespace {

using test_support::KvWriter;

constexpr const char* kLanguages[] = {"english", "german",   "french", "italian", "spanish",
                                      "russian", "japanese", "korean", "polish",  "brazilian"};

// Builds the nesting app, stats, stat number, bits, bit number, display. Each map() opens a level
// that a later end() has to close, so adding a level means adding an end() at the matching place.
std::string schema_file() {
    KvWriter b;
    b.map("730").str("gamename", "Benchmark Game").map("stats");
    for (int stat = 0; stat < 63; ++stat) {
        b.map(std::to_string(stat)).map("bits");
        // The second condition cuts the last stat short: stats 0 to 61 hold 62 * 32 = 1984
        // achievements, and stat 62 adds bits 0 to 15, ending at ACH_1999.
        for (int bit = 0; bit < 32 && stat * 32 + bit < 2000; ++bit) {
            const std::string api = "ACH_" + std::to_string(stat * 32 + bit);
            b.map(std::to_string(bit)).str("name", api).map("display").map("name");
            for (const char* language : kLanguages) {
                b.str(language, "Achievement name in " + std::string(language));
            }
            // Closes only the name map, so desc becomes its sibling inside display.
            b.end().map("desc");
            for (const char* language : kLanguages) {
                b.str(language, "A description of what to do to earn it, in " + std::string(language));
            }
            // The first end() closes desc, which puts icon in display beside the two text maps;
            // the other two close display and the bit.
            b.end().str("icon", api + ".jpg").end().end();
        }
        b.end().end();
    }
    return b.end().end().end().bytes();
}

// Uses the same split into stats and bits as schema_file, so both files describe 2,000
// achievements. The times start at 1,700,000,000 and rise by at most 31, which stays within a
// signed 32-bit value.
std::string stats_file() {
    KvWriter b;
    b.map("cache");
    for (int stat = 0; stat < 63; ++stat) {
        b.map(std::to_string(stat)).map("AchievementTimes");
        for (int bit = 0; bit < 32 && stat * 32 + bit < 2000; ++bit) {
            b.i32(std::to_string(bit), 1'700'000'000 + bit);
        }
        b.end().end();
    }
    return b.end().end().bytes();
}

void parse(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
        // Set again for each pass so that every parse starts at the first byte.
        std::size_t pos = 0;
        auto map = remote::achievements::parse_kv(bytes, pos, 0);
        benchmark::DoNotOptimize(map);
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void BM_KeyValuesSchema2000x10(benchmark::State& state) {
    parse(state, schema_file());
}
void BM_KeyValuesStats2000(benchmark::State& state) {
    parse(state, stats_file());
}

BENCHMARK(BM_KeyValuesSchema2000x10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeyValuesStats2000)->Unit(benchmark::kMillisecond);

}  // namespace
