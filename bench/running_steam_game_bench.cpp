// One walk of the running-game probe over a process list: a fixture of 500 processes laid out as /proc (a
// desktop's usual count, each with a command line of about 100 bytes, one of them a launch wrapper), and
// the machine's real /proc for comparison (its process count varies). The floor beside them is the least a
// walk can cost on this machine: 500 times an open, a read and a close of one small file (what the walk
// does per process), since system calls cost ten times more in some virtual machines than on a desktop.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "platform/running_steam_game.h"
#include "support/proc_tree.h"
#include "support/temp_home.h"

namespace {

const std::filesystem::path& fixture() {
    static const std::filesystem::path root = [] {
        auto dir = test_support::make_temp_dir("proc-bench");
        for (int pid = 1; pid <= 500; ++pid) {
            if (pid == 321) {
                test_support::write_process(dir, pid, test_support::steam_launch_argv("AppId=440"), 900);
            } else {
                test_support::write_process(
                    dir, pid,
                    {"/usr/lib/x86_64-linux-gnu/some-daemon", "--session", "--address=unix:path=/run/x"},
                    static_cast<std::uint64_t>(pid));
            }
        }
        return dir;
    }();
    return root;
}

void BM_RunningSteamGame_Fixture500(benchmark::State& state) {
    const auto& root = fixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::running_steam_app_in(root, ::geteuid()));
    }
    state.counters["processes"] = 500;
}
BENCHMARK(BM_RunningSteamGame_Fixture500)->Unit(benchmark::kMicrosecond);

void BM_SystemCallFloor500(benchmark::State& state) {
    const auto file = fixture() / "1" / "cmdline";
    char buffer[4096];
    for (auto _ : state) {
        for (int i = 0; i < 500; ++i) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            benchmark::DoNotOptimize(::read(fd, buffer, sizeof buffer));
            ::close(fd);
        }
    }
}
BENCHMARK(BM_SystemCallFloor500)->Unit(benchmark::kMicrosecond);

void BM_RunningSteamGame_RealProc(benchmark::State& state) {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        count += entry.path().filename().string().find_first_not_of("0123456789") == std::string::npos;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(platform::running_steam_app());
    }
    state.counters["processes"] = static_cast<double>(count);
}
BENCHMARK(BM_RunningSteamGame_RealProc)->Unit(benchmark::kMicrosecond);

}  // namespace
