// The binary KeyValues reader on the sizes the achievements feed meets: a schema of 2,000 achievements with
// names and descriptions in 10 languages (read once per game), and a statistics file of 2,000 unlock times
// (read at every change of the file while a game plays).
#include <cstdint>
#include <string>
#include <string_view>

#include <benchmark/benchmark.h>

#include "remote/achievements/keyvalues.h"

namespace {

class Bytes {
  public:
    Bytes& map(std::string_view key) { return head(0, key); }
    Bytes& str(std::string_view key, std::string_view value) {
        head(1, key);
        out.append(value);
        out.push_back('\0');
        return *this;
    }
    Bytes& i32(std::string_view key, std::uint32_t value) {
        head(2, key);
        for (int i = 0; i < 4; ++i) {
            out.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
        }
        return *this;
    }
    Bytes& end() {
        out.push_back('\x08');
        return *this;
    }
    std::string out;

  private:
    Bytes& head(char type, std::string_view key) {
        out.push_back(type);
        out.append(key);
        out.push_back('\0');
        return *this;
    }
};

constexpr const char* kLanguages[] = {"english", "german",   "french", "italian", "spanish",
                                      "russian", "japanese", "korean", "polish",  "brazilian"};

std::string schema_file() {
    Bytes b;
    b.map("730").str("gamename", "Benchmark Game").map("stats");
    for (int stat = 0; stat < 63; ++stat) {
        b.map(std::to_string(stat)).map("bits");
        for (int bit = 0; bit < 32 && stat * 32 + bit < 2000; ++bit) {
            const std::string api = "ACH_" + std::to_string(stat * 32 + bit);
            b.map(std::to_string(bit)).str("name", api).map("display").map("name");
            for (const char* language : kLanguages) {
                b.str(language, "Achievement name in " + std::string(language));
            }
            b.end().map("desc");
            for (const char* language : kLanguages) {
                b.str(language, "A description of what to do to earn it, in " + std::string(language));
            }
            b.end().str("icon", api + ".jpg").end().end();
        }
        b.end().end();
    }
    return b.end().end().end().out;
}

std::string stats_file() {
    Bytes b;
    b.map("cache");
    for (int stat = 0; stat < 63; ++stat) {
        b.map(std::to_string(stat)).map("AchievementTimes");
        for (int bit = 0; bit < 32 && stat * 32 + bit < 2000; ++bit) {
            b.i32(std::to_string(bit), 1'700'000'000U + static_cast<std::uint32_t>(bit));
        }
        b.end().end();
    }
    return b.end().end().out;
}

void parse(benchmark::State& state, const std::string& bytes) {
    for (auto _ : state) {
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
