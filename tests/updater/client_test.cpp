// The updater's network steps against a loopback update server: check, download with progress, verify,
// install, and every way the chain must stop before the installed program is touched.
#include "updater/client.h"

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_updater.h"
#include "support/run_awaitable.h"
#include "support/temp_home.h"
#include "updater/install.h"

namespace {

namespace fs = std::filesystem;
using test_support::base64_of;
using test_support::FakeResponse;
using test_support::run_awaitable;
using test_support::updater_fixture;
using Kind = updater::UpdaterError::Kind;
using Event = updater::DownloadEvent;

class UpdaterClient : public ::testing::Test {
  protected:
    void SetUp() override {
        // Process id and test name keep tests that run side by side out of each other's folders.
        // The folder is cleared first in case an earlier process with the same id left one behind.
        folder_ =
            fs::temp_directory_path() / ("lumenhaven-client-" + std::to_string(::getpid()) + "-" +
                                         ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        program_ = folder_ / "lumenhaven";
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // anything reads it. Later checks compare with this exact text to tell whether the program
        // was touched.
        std::ofstream(program_, std::ios::binary) << "the installed 0.6.0 program";
        release_.signature_file = updater_fixture("artifact.bin.minisig");
    }
    void TearDown() override { fs::remove_all(folder_); }

    // Made anew for each step from the server's current address. The version given here is the one
    // an offer must exceed, and the platform string is the entry looked up in the manifest.
    updater::Client client() {
        return updater::Client(
            http_, updater::Settings{fake_.manifest_url(), base64_of(updater_fixture("test.pub"))}, "0.6.0",
            "linux-x86_64");
    }

    std::expected<std::optional<updater::Update>, updater::UpdaterError> check() {
        // A named local, so the client outlives the coroutine that run_awaitable drives to its
        // end.
        auto c = client();
        return run_awaitable(c.check());
    }

    // Download, verify and install as download_and_install does; records the events.
    std::expected<void, updater::UpdaterError> download_and_install(const updater::Update& update) {
        auto c = client();
        auto bytes = run_awaitable(c.download(update, [this](const Event& event) {
            // The lock covers events that arrive on a thread other than the test's. The tests read
            // events_ without it, after the download has returned.
            std::lock_guard lock(mutex_);
            events_.push_back(event);
        }));
        // A failed download returns here, before install() is given the program's path, so the
        // installed file cannot be touched.
        if (!bytes) {
            return std::unexpected(bytes.error());
        }
        return updater::install(*bytes, program_);
    }

    runtime::HttpClient http_;
    test_support::FakeUpdater fake_;
    test_support::Release release_;
    fs::path folder_;
    fs::path program_;
    std::mutex mutex_;
    std::vector<Event> events_;
};

TEST_F(UpdaterClient, ANewerSignedReleaseIsOfferedDownloadedWithProgressAndInstalled) {
    const std::string artifact = updater_fixture("artifact.bin");
    // The same release is served in two ways. Chunked transfer carries no Content-Length, so the
    // started event has to report the size as unknown instead of zero.
    for (const auto& [shape, announced] :
         {std::pair{FakeResponse{}, true},
          std::pair{FakeResponse{.mode = FakeResponse::Mode::chunked, .chunk_size = 1000}, false}}) {
        SCOPED_TRACE(announced ? "with Content-Length" : "chunked");
        // Both are reset because the round before left its events and an installed artifact. With
        // the old artifact still in place, the content check below would pass even if nothing were
        // installed.
        events_.clear();
        std::ofstream(program_, std::ios::binary) << "the installed 0.6.0 program";
        fake_.publish(release_, artifact, shape);

        const auto offer = check();
        ASSERT_TRUE(offer) << updater::error_message(offer.error());
        ASSERT_TRUE(offer->has_value());
        EXPECT_EQ((*offer)->version, "0.7.0");
        EXPECT_EQ((*offer)->notes, "Faster library scans.");

        const auto installed = download_and_install(**offer);
        ASSERT_TRUE(installed) << updater::error_message(installed.error());
        EXPECT_EQ(test_support::read_file(program_), artifact);

        // Started first, Finished last, progress in between adding up to the bytes installed.
        ASSERT_GE(events_.size(), 4U);
        EXPECT_EQ(events_.front().kind, Event::Kind::started);
        EXPECT_EQ(events_.front().content_length,
                  announced ? std::optional<std::uint64_t>(artifact.size()) : std::nullopt);
        EXPECT_EQ(events_.back().kind, Event::Kind::finished);
        std::uint64_t sum = 0;
        // Skips the first and last events, which are started and finished. Zero-length progress
        // events are not allowed, and the lengths must add up to the artifact with nothing counted
        // twice or lost.
        for (std::size_t i = 1; i + 1 < events_.size(); ++i) {
            EXPECT_EQ(events_[i].kind, Event::Kind::progress);
            EXPECT_GT(events_[i].chunk_length, 0U);
            sum += events_[i].chunk_length;
        }
        EXPECT_EQ(sum, artifact.size());
    }
    // The legacy signature form installs too.
    release_.signature_file = updater_fixture("artifact.bin.legacy.minisig");
    fake_.publish(release_, artifact);
    // The program holds the artifact from the rounds above, so it is put back to make the final
    // comparison prove this installation.
    std::ofstream(program_, std::ios::binary) << "the installed 0.6.0 program";
    const auto offer = check();
    // Two levels are checked: the check succeeded, and it holds an offer. A successful check with
    // nothing newer has the first without the second.
    ASSERT_TRUE(offer && *offer);
    ASSERT_TRUE(download_and_install(**offer));
    EXPECT_EQ(test_support::read_file(program_), artifact);
}

TEST_F(UpdaterClient, ATamperedOrForeignUpdateIsRefusedAndTheProgramStaysAsItWas) {
    const std::string artifact = updater_fixture("artifact.bin");
    std::string tampered = artifact;
    // Flips a single bit and keeps the length, so the refusal has to come from the signature over
    // the content and not from a size check.
    tampered[100] ^= 0x20;
    struct Row {
        const char* name;
        std::string signature_file;
        std::string served;
        FakeResponse shape;
        Kind expected;
    };
    // Each row spoils one thing and leaves the rest valid, so the expected kind names that cause.
    // A well-formed signature by another key must be told apart from a right key over changed
    // bytes, and from text that is no signature at all.
    const std::vector<Row> rows = {
        {"tampered bytes", updater_fixture("artifact.bin.minisig"), tampered, {}, Kind::signature_mismatch},
        {"another key", updater_fixture("artifact.bin.other.minisig"), artifact, {}, Kind::wrong_key},
        {"not a signature", "garbage", artifact, {}, Kind::signature_invalid},
        {"artifact missing",
         updater_fixture("artifact.bin.minisig"),
         "not found",
         {.status = 404},
         Kind::download_status},
        {"connection reset",
         updater_fixture("artifact.bin.minisig"),
         artifact,
         {.mode = FakeResponse::Mode::reset},
         Kind::download_request},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        release_.signature_file = row.signature_file;
        fake_.publish(release_, row.served, row.shape);
        const auto offer = check();
        // The check succeeds in every row, even with a garbage signature: the offer comes from the
        // manifest, and the refusal follows in the download and install step.
        ASSERT_TRUE(offer && *offer);
        const auto installed = download_and_install(**offer);
        ASSERT_FALSE(installed);
        EXPECT_EQ(installed.error().kind, row.expected) << updater::error_message(installed.error());
        EXPECT_EQ(test_support::read_file(program_), "the installed 0.6.0 program");
        // The program is the one entry left in its folder, so a refused update leaves no partial
        // or temporary file beside it.
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1);
    }
}

TEST_F(UpdaterClient, ChecksOfferNothingForTheSameVersionAndFailClearlyOnABadServer) {
    // Equal to the version the client is built with, so the manifest is valid but offers nothing
    // newer. That is a success with an empty optional, not an error.
    release_.version = "0.6.0";
    fake_.publish(release_, updater_fixture("artifact.bin"));
    const auto same = check();
    ASSERT_TRUE(same);
    EXPECT_FALSE(same->has_value());
    // Only the manifest was fetched: nothing is downloaded when nothing is offered.
    EXPECT_EQ(fake_.server().request_count(), 1U);

    struct Row {
        unsigned status;
        std::string body;
        Kind expected;
    };
    // The rows fail at successive stages: the status, then the parsing, then the lookup. The last
    // manifest is well formed and newer, but its one platform is not the client's linux-x86_64.
    const Row rows[] = {
        {503, "busy", Kind::manifest_status},
        {200, "<html>not json</html>", Kind::manifest_invalid},
        {200,
         R"({"version": "0.7.0", "platforms": {"darwin-aarch64": {"url": "https://a/b", "signature": "s"}}})",
         Kind::platform_missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.body);
        fake_.publish_manifest(row.status, row.body);
        const auto failed = check();
        ASSERT_FALSE(failed);
        EXPECT_EQ(failed.error().kind, row.expected);
        EXPECT_FALSE(updater::error_message(failed.error()).empty());
    }

    // Nothing listening at all.
    updater::Client nowhere(
        http_,
        updater::Settings{"http://127.0.0.1:" + std::to_string(test_support::closed_port()) + "/latest.json",
                          base64_of(updater_fixture("test.pub"))},
        "0.6.0", "linux-x86_64");
    // With no listener on the port there is no HTTP answer to judge, so the error is
    // manifest_request, distinct from the manifest_status of a server that answers 503.
    const auto unreachable = run_awaitable(nowhere.check());
    ASSERT_FALSE(unreachable);
    EXPECT_EQ(unreachable.error().kind, Kind::manifest_request);
}

TEST(UpdaterSettings, ReadsTheContextEntryAndTakesOnlyLoopbackTestOverrides) {
    const std::string key = base64_of(updater_fixture("test.pub"));
    // The endpoints value is a list even with one address in it, and settings_from takes its
    // endpoint from there.
    nlohmann::ordered_json entry = {{"active", true},
                                    {"endpoints", {"https://api.example/lumenhaven/updates/latest.json"}},
                                    {"pubkey", key}};
    const auto settings = updater::settings_from(entry);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->endpoint, "https://api.example/lumenhaven/updates/latest.json");

    // Each entry has one defect: an empty endpoint list, plain http to a remote host, an unusable
    // key, and no key at all. All end in the same settings error.
    for (const auto& broken :
         {nlohmann::ordered_json{{"endpoints", nlohmann::ordered_json::array()}, {"pubkey", key}},
          nlohmann::ordered_json{{"endpoints", {"http://api.example/x"}}, {"pubkey", key}},
          nlohmann::ordered_json{{"endpoints", {"https://api.example/x"}}, {"pubkey", "Zm9v"}},
          nlohmann::ordered_json{{"endpoints", {"https://api.example/x"}}}}) {
        SCOPED_TRACE(broken.dump());
        const auto refused = updater::settings_from(broken);
        ASSERT_FALSE(refused);
        EXPECT_EQ(refused.error().kind, Kind::settings);
    }

    // Differs from the fixture's key, so the comparisons below show which of the two ended up in
    // the settings.
    const std::string other =
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgRjRDN0VFOEIwNUNFRkFBOApSV1NvK3M0RmkrN0g5"
        "TGFITGErWlg3ZWQwN3I1bE5FbEhHd0k3c29wWCt1d3dWNmpwTHVrUFQ5UAo=";
    // Plain http is accepted here because the host is loopback, while settings_from refused it for
    // a remote one. Address and key are replaced together.
    const auto local = updater::with_test_override(*settings, {"http://127.0.0.1:8080/latest.json", other});
    EXPECT_EQ(local.endpoint, "http://127.0.0.1:8080/latest.json");
    EXPECT_EQ(local.pubkey, other);
    // A key alone, or with an address off this machine, changes nothing.
    for (const updater::TestOverride& ignored :
         {updater::TestOverride{std::nullopt, other},
          updater::TestOverride{"https://evil.example/latest.json", other},
          updater::TestOverride{"http://127.0.0.1@evil.example/latest.json", other}}) {
        // In the last of these addresses the loopback part stands before an @, which makes it user
        // info; the host is what follows. A check of how the text begins would accept it, so the
        // real host has to be compared. Refusal keeps both the old endpoint and the old key.
        const auto kept = updater::with_test_override(*settings, ignored);
        EXPECT_EQ(kept.endpoint, settings->endpoint);
        EXPECT_EQ(kept.pubkey, key);
    }
}

}  // namespace
