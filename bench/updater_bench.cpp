// Update verification and install costs for artifacts of executable size. A signature check does the same
// work whether it passes or fails at the last step, so the fixture signature over a synthetic artifact
// measures the full cost of both forms: "ED" (BLAKE2b-512 of the file, then Ed25519 over 64 bytes) and legacy
// "Ed" (Ed25519 over the whole file).
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/update_install.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_updater.h"
#include "support/run_awaitable.h"
#include "updater/client.h"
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

// Manifest check plus the streamed download with progress events and the signature check, over loopback.
// The synthetic artifact fails only the final comparison, after all the work a genuine one costs.
void BM_CheckAndDownload(benchmark::State& state) {
    runtime::HttpClient http;
    test_support::FakeUpdater server;
    test_support::Release release;
    release.signature_file = test_support::updater_fixture("artifact.bin.minisig");
    server.publish(release, artifact_of(static_cast<std::size_t>(state.range(0))));
    updater::Client client(
        http,
        updater::Settings{server.manifest_url(),
                          test_support::base64_of(test_support::updater_fixture("test.pub"))},
        "0.6.0", "linux-x86_64");
    std::uint64_t events = 0;
    for (auto _ : state) {
        auto offer = test_support::run_awaitable(client.check());
        if (!offer || !*offer) {
            state.SkipWithError("no update offered");
            break;
        }
        auto result = test_support::run_awaitable(
            client.download(**offer, [&events](const updater::DownloadEvent&) { ++events; }));
        if (result || result.error().kind != updater::UpdaterError::Kind::signature_mismatch) {
            state.SkipWithError("unexpected download result");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
    state.counters["events_per_download"] = benchmark::Counter(
        static_cast<double>(events) / static_cast<double>(std::max<std::int64_t>(state.iterations(), 1)));
}
BENCHMARK(BM_CheckAndDownload)->Arg(32 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
