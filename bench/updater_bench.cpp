// Update verification and install costs for artifacts of executable size. A signature check does the same
// work whether it passes or fails at the last step, so the fixture signature over a synthetic artifact
// measures the full cost of both forms: "ED" (BLAKE2b-512 of the file, then Ed25519 over 64 bytes) and legacy
// "Ed" (Ed25519 over the whole file).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/update_install.h"
#include "support/fake_updater.h"
#include "updater/minisign.h"

namespace {

std::string artifact_of(std::size_t bytes) {
    std::string data(bytes, '\0');
    for (std::size_t i = 0; i < bytes; ++i) {
        data[i] = static_cast<char>((i * 2654435761U) >> 24);
    }
    return data;
}

void verify(benchmark::State& state, const char* signature_fixture) {
    const auto key = updater::minisign::parse_public_key(
        test_support::base64_of(test_support::updater_fixture("test.pub")));
    const auto signature = updater::minisign::parse_signature(
        test_support::base64_of(test_support::updater_fixture(signature_fixture)));
    const std::string artifact = artifact_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(updater::minisign::verify(*key, *signature, artifact));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}

void BM_VerifyPrehashed(benchmark::State& state) {
    verify(state, "artifact.bin.minisig");
}
void BM_VerifyLegacy(benchmark::State& state) {
    verify(state, "artifact.bin.legacy.minisig");
}
BENCHMARK(BM_VerifyPrehashed)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLegacy)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

// Temp file, write, fsync, chmod, rename, folder fsync.
void BM_ReplaceExecutable(benchmark::State& state) {
    const auto folder = std::filesystem::temp_directory_path() / "lumenhaven-bench-install";
    std::filesystem::create_directories(folder);
    const std::string artifact = artifact_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        if (!platform::replace_executable(folder / "lumenhaven", artifact)) {
            state.SkipWithError("install failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ReplaceExecutable)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

}  // namespace
