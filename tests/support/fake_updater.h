#pragma once
// The product's update server as a loopback fake: the manifest at the updater's fixed path and release
// artifacts under /artifacts/NAME, each with the reply shape a test chooses (whole with Content-Length,
// chunked without one, a status, a reset). Also the fixture files made with minisign.

#include <filesystem>
#include <string>
#include <string_view>

#include "support/fake_http_server.h"

namespace test_support {

// tests/fixtures/updater: test.pub, artifact.bin, artifact.bin.minisig ("ED"), artifact.bin.legacy.minisig
// ("Ed"), artifact.bin.other.minisig (another key).
[[nodiscard]] std::filesystem::path updater_fixtures();
[[nodiscard]] std::string updater_fixture(std::string_view name);
// Base64 of a fixture file: how the settings and the manifest carry keys and signatures.
[[nodiscard]] std::string base64_of(std::string_view bytes);

struct Release {
    std::string version = "0.7.0";
    std::string notes = "Faster library scans.";
    std::string pub_date = "2026-12-01T10:00:00Z";
    std::string platform = "linux-x86_64";
    std::string artifact_name = "lumenhaven";
    std::string signature_file;  // the .minisig text; the manifest carries its base64
};

class FakeUpdater {
  public:
    static constexpr std::string_view kManifestPath = "/lumenhaven/updates/latest.json";

    FakeUpdater() = default;

    // Serves a manifest for `release` whose artifact is `artifact` answered as `shape` (its body is set
    // here).
    void publish(const Release& release, std::string artifact, FakeResponse shape = {});
    // Serves this manifest text as it is.
    void publish_manifest(unsigned status, std::string text);

    [[nodiscard]] std::string manifest_url() const { return server_.url(kManifestPath); }
    [[nodiscard]] FakeHttpServer& server() { return server_; }

  private:
    FakeHttpServer server_;
};

}  // namespace test_support
