// The installed-games scan over a generated Steam folder: 1,000 app manifests (about 1 KB each, Steam's
// usual layout) spread over 3 libraries. "Warm" scans with the files in the page cache; "cold-ish" asks the
// kernel to drop each file's cached pages before every scan (posix_fadvise, no root-wide cache drop).
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "runtime/text/json.h"
#include "steam_local/installed.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Keeps the path of each file written, the library list included, so that the cold scan can drop
// exactly the files a scan may read: 1,001 in all.
struct GeneratedTree {
    fs::path root;
    fs::path steam_dir;
    std::vector<fs::path> files;
};

// The tree is written on the first call and then shared by the benchmarks below. They call it
// before their timed loops, so writing the files is not measured.
const GeneratedTree& tree() {
    static const GeneratedTree generated = [] {
        GeneratedTree t;
        t.root = test_support::make_temp_dir("steam-scan-bench");
        // The first library is also the Steam folder itself, so lib0 holds both the library list
        // and its share of the manifests.
        t.steam_dir = t.root / "lib0";
        std::string list = "\"libraryfolders\"\n{\n";
        for (int lib = 0; lib < 3; ++lib) {
            const fs::path library = t.root / ("lib" + std::to_string(lib));
            list +=
                "\t\"" + std::to_string(lib) + "\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() + "\"\n\t}\n";
        }
        list += "}\n";
        t.files.push_back(t.steam_dir / "steamapps/libraryfolders.vdf");
        test_support::write_file(t.files.back(), list);
        // Fills each manifest out to a realistic size and nesting. SizeOnDisk is larger than 32
        // bits can hold. The LastOwner digits are split over two adjacent literals, which the
        // language joins into one number.
        const std::string extra =
            "\t\"Universe\"\t\t\"1\"\n\t\"StateFlags\"\t\t\"4\"\n\t\"LastUpdated\"\t\t\"1700000000\"\n"
            "\t\"LastPlayed\"\t\t\"1700000001\"\n\t\"SizeOnDisk\"\t\t\"12345678901\"\n"
            "\t\"StagingSize\"\t\t\"0\"\n\t\"buildid\"\t\t\"12345678\"\n\t\"LastOwner\"\t\t\"7656119800000000"
            "0\"\n"
            "\t\"UpdateResult\"\t\t\"0\"\n\t\"BytesToDownload\"\t\t\"0\"\n\t\"BytesDownloaded\"\t\t\"0\"\n"
            "\t\"BytesToStage\"\t\t\"0\"\n\t\"BytesStaged\"\t\t\"0\"\n\t\"TargetBuildID\"\t\t\"0\"\n"
            "\t\"AutoUpdateBehavior\"\t\t\"0\"\n\t\"AllowOtherDownloadsWhileRunning\"\t\t\"0\"\n"
            "\t\"ScheduledAutoUpdate\"\t\t\"0\"\n\t\"InstalledDepots\"\n\t{\n"
            "\t\t\"441\"\n\t\t{"
            "\n\t\t\t\"manifest\"\t\t\"1234567890123456789\"\n\t\t\t\"size\"\t\t\"12345678901\"\n"
            "\t\t}\n\t\t\"442\"\n\t\t{\n\t\t\t\"manifest\"\t\t\"2234567890123456789\"\n"
            "\t\t\t\"size\"\t\t\"123456\"\n\t\t}\n\t}\n"
            "\t\"UserConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n"
            "\t\"MountedConfig\"\n\t{\n\t\t\"language\"\t\t\"english\"\n\t}\n";
        // The remainder deals the manifests out in turn: lib0 gets 334, lib1 and lib2 get 333
        // each. The ids run from 10 to 10000 without repeats, so no file overwrites another.
        for (int i = 0; i < 1000; ++i) {
            const fs::path library = t.root / ("lib" + std::to_string(i % 3));
            const auto id = static_cast<std::uint32_t>(10 + i * 10);
            t.files.push_back(library / ("steamapps/appmanifest_" + std::to_string(id) + ".acf"));
            // 7919 shares no factor with 1000, so the 1,000 titles are all different but do not
            // follow the order of the ids: i = 1 gives 919 and i = 2 gives 838.
            test_support::write_file(
                t.files.back(),
                test_support::manifest_text(id, "Game Title " + std::to_string(i * 7919 % 1000), extra));
        }
        return t;
    }();
    return generated;
}

// Offset 0 with length 0 means the whole file. The advice concerns file contents only; directory
// entries and inodes may stay cached, so a scan after it is not as cold as one after a restart. A
// file that does not open is passed over.
void drop_cached_pages(const std::vector<fs::path>& files) {
    for (const auto& f : files) {
        const int fd = ::open(f.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd >= 0) {
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
}

void BM_InstalledScanWarm(benchmark::State& state) {
    const auto& t = tree();
    std::size_t games = 0;
    for (auto _ : state) {
        const auto list = steam_local::installed_games_in(t.steam_dir);
        games = list.size();
        benchmark::DoNotOptimize(list.data());
    }
    state.counters["games"] = static_cast<double>(games);
    // This counter kind multiplies the value by the number of iterations and divides by the
    // elapsed time. With 1,000 games and 10 ms per scan it shows 100,000 per second.
    state.counters["manifests_per_s"] =
        benchmark::Counter(static_cast<double>(games), benchmark::Counter::kIsIterationInvariantRate);
    state.SetLabel("aim: <= 15 ms (the file reads alone take about 10)");
}
BENCHMARK(BM_InstalledScanWarm)->Unit(benchmark::kMillisecond);

void BM_InstalledScanColdish(benchmark::State& state) {
    const auto& t = tree();
    for (auto _ : state) {
        // The timer stops while the pages are dropped, since opening 1,001 files would otherwise
        // be counted as part of the scan.
        state.PauseTiming();
        drop_cached_pages(t.files);
        state.ResumeTiming();
        const auto list = steam_local::installed_games_in(t.steam_dir);
        benchmark::DoNotOptimize(list.data());
    }
}
// A fixed count bounds the run, because the untimed page dropping adds to each iteration without
// showing in the measured time.
BENCHMARK(BM_InstalledScanColdish)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_InstalledJson(benchmark::State& state) {
    // Scanned once before the loop, so the figure holds the conversion and the dump without file
    // reads.
    const auto list = steam_local::installed_games_in(tree().steam_dir);
    for (auto _ : state) {
        benchmark::DoNotOptimize(runtime::json::dump(steam_local::to_json(list)));
    }
}
BENCHMARK(BM_InstalledJson)->Unit(benchmark::kMillisecond);

}  // namespace
