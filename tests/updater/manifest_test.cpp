// Versions, the manifest and what a check offers.
#include "updater/manifest.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "updater/version.h"

namespace {

using Kind = updater::UpdaterError::Kind;

// The parser must take a whole string or nothing: a prefix such as "v", a blank at either end or a
// fourth number makes it fail rather than parse the part that fits.
TEST(Version, ParsesOnlyStrictSemanticVersions) {
    // The last entry is 2^64 - 1, the largest value of an unsigned 64-bit number. "1.0.0-0.3.7"
    // shows that a lone zero is a legal numeric identifier.
    for (const char* good : {"0.6.0", "1.2.3", "10.20.30", "1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-0.3.7",
                             "1.0.0-x.7.z.92", "1.0.0+20130313144700", "1.0.0-beta+exp.sha.5114f85",
                             "1.0.0-x-y-z.--", "18446744073709551615.0.0"}) {
        EXPECT_TRUE(updater::parse_version(good)) << good;
    }
    // "18446744073709551616.0.0" is 2^64, one above the accepted maximum, so an overflow has to be
    // refused and must not wrap to 0.0.0. "1.0.0-01" fails for the leading zero that "1.0.0-0.3.7"
    // does not have.
    for (const char* bad : {"", "0.6", "0.6.0.1", "v0.6.0", " 0.6.0", "0.6.0 ", "01.6.0", "0.06.0", "0.6.00",
                            "1.0.0-", "1.0.0+", "1.0.0-01", "1.0.0-a..b", "1.0.0-a_b", "1.0.0+a..b", "-1.0.0",
                            "1.0.x", "18446744073709551616.0.0", "1.0.0-α"}) {
        EXPECT_FALSE(updater::parse_version(bad)) << bad;
    }
}

// Numeric identifiers compare as numbers, so beta.2 comes before beta.11, which a text comparison
// would turn round. A pre-release ranks below its release, and a longer identifier list above its
// own prefix (alpha, then alpha.1).
TEST(Version, PrecedenceFollowsTheSemanticVersioningOrder) {
    // Each is lower than the next.
    const std::vector<std::string> ascending = {
        "0.5.99",     "0.6.0-alpha",  "0.6.0-alpha.1", "0.6.0-alpha.beta",
        "0.6.0-beta", "0.6.0-beta.2", "0.6.0-beta.11", "0.6.0-rc.1",
        "0.6.0",      "0.6.1",        "0.6.10",        "0.7.0",
        "1.0.0",      "2.0.0",        "10.0.0",
    };
    // Checks neighbours only: the 15 entries give 14 pairs.
    for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
        const auto lower = updater::parse_version(ascending[i]);
        const auto higher = updater::parse_version(ascending[i + 1]);
        // Has to stop the test on failure, because the comparisons below dereference both results.
        ASSERT_TRUE(lower && higher) << ascending[i];
        EXPECT_EQ(updater::compare(*lower, *higher), std::strong_ordering::less) << ascending[i];
        // The reverse direction catches a comparison that answers "less" whichever way round it is
        // asked.
        EXPECT_EQ(updater::compare(*higher, *lower), std::strong_ordering::greater) << ascending[i];
    }
    // Build metadata never counts.
    EXPECT_EQ(updater::compare(*updater::parse_version("0.6.0+a"), *updater::parse_version("0.6.0+b")),
              std::strong_ordering::equal);
}

// Builds a valid manifest with artifacts for two platforms. The version is pasted in unescaped, so
// it must not hold quotes or backslashes, and `extra` must bring its own trailing comma because
// "platforms" follows it directly.
std::string manifest(const std::string& version, const std::string& extra = "") {
    // In a raw string "\n" stays a backslash and an n; the JSON parser is what turns it into a
    // line break.
    return R"({"version": ")" + version +
           R"(", "notes": "Notes\nline two", "pub_date": "2026-12-01T10:00:00Z",)" + extra +
           R"( "platforms": {"linux-x86_64": {"url": "https://updates.example/lh", "signature": "c2ln"},
                             "darwin-aarch64": {"url": "https://updates.example/lh.app.tar.gz", "signature": "c2ln"}}})";
}

// Whatever is wrong, whether syntax, a type, a URL scheme or a repeated key, the caller sees the
// same error kind, manifest_invalid.
TEST(Manifest, RefusesWhatTheUpdateServerMustNotSend) {
    struct Row {
        const char* name;
        std::string text;
    };
    // The duplicate rows matter because a JSON reader that silently keeps one of two equal keys
    // would accept them, and the version or URL in force would then depend on which one it kept.
    const std::vector<Row> rows = {
        {"not JSON", "<html>"},
        {"array", "[]"},
        {"no version", R"({"platforms": {}})"},
        {"version not a text", R"({"version": 7, "platforms": {}})"},
        {"version with a v", manifest("v0.7.0")},
        {"notes not a text", R"({"version": "0.7.0", "notes": 1, "platforms": {}})"},
        {"date not a text", R"({"version": "0.7.0", "pub_date": {}, "platforms": {}})"},
        {"no platforms", R"({"version": "0.7.0"})"},
        {"platform without url",
         R"({"version": "0.7.0", "platforms": {"linux-x86_64": {"signature": "c2ln"}}})"},
        {"signature not a text",
         R"({"version": "0.7.0", "platforms": {"linux-x86_64": {"url": "https://a/b", "signature": 1}}})"},
        {"plain http to another host",
         R"({"version": "0.7.0", "platforms": {"linux-x86_64": {"url": "http://a.example/b", "signature": "s"}}})"},
        {"file URL",
         R"({"version": "0.7.0", "platforms": {"linux-x86_64": {"url": "file:///tmp/x", "signature": "s"}}})"},
        {"duplicate version", R"({"version": "0.5.0", "version": "0.7.0", "platforms": {}})"},
        {"duplicate platform key",
         R"({"version": "0.7.0", "platforms": {"linux-x86_64": {"url": "https://a/b", "url": "https://c/d", "signature": "s"}}})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto parsed = updater::parse_manifest(row.text);
        // Guards the call to error() below, which is only valid on a failed result.
        ASSERT_FALSE(parsed);
        EXPECT_EQ(parsed.error().kind, Kind::manifest_invalid);
    }
    // Same names in different objects are fine, and so is plain http on loopback (the test servers).
    EXPECT_TRUE(updater::parse_manifest(
        R"({"version": "0.7.0", "platforms": {"linux-x86_64": {"url": "http://127.0.0.1:9/a", "signature": "s"},
                                               "darwin-x86_64": {"url": "https://a/b", "signature": "s"}}})"));
}

TEST(Manifest, OffersOnlyANewerVersionForThisPlatform) {
    struct Row {
        const char* version;
        bool offered;
    };
    // Measured against 0.6.0: "0.6.1-beta.1" is offered because its patch number is already
    // higher, "0.6.0+build.9" counts as equal, and "0.6.0-rc.1" ranks below the release.
    const Row rows[] = {
        {"0.7.0", true},  {"0.6.1", true},          {"1.0.0", true},       {"0.6.1-beta.1", true},
        {"0.6.0", false}, {"0.6.0+build.9", false}, {"0.6.0-rc.1", false}, {"0.5.9", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.version);
        const auto parsed = updater::parse_manifest(manifest(row.version));
        ASSERT_TRUE(parsed);
        const auto offer = updater::offered_update(*parsed, "0.6.0", "linux-x86_64");
        // The result has two layers: the outer one fails on an error, the inner one is empty when
        // there is nothing to offer. An old version is therefore a success without a value.
        ASSERT_TRUE(offer);
        EXPECT_EQ(offer->has_value(), row.offered);
    }

    const auto parsed = updater::parse_manifest(manifest("0.7.0"));
    ASSERT_TRUE(parsed);
    const auto offer = updater::offered_update(*parsed, "0.6.0", "linux-x86_64");
    // Tests the outer layer before the inner one; both must hold before the double dereference
    // below.
    ASSERT_TRUE(offer && *offer);
    EXPECT_EQ((*offer)->artifact.url, "https://updates.example/lh");
    const auto record = updater::update_record(**offer);
    // Comparing the dumped text also pins the order of the keys. The line break in the notes is
    // escaped again, and rawJson carries the parsed manifest as a whole.
    EXPECT_EQ(
        record.dump(),
        R"({"currentVersion":"0.6.0","version":"0.7.0","date":"2026-12-01T10:00:00Z","body":"Notes\nline two",)"
        R"("rawJson":)" +
            parsed->raw.dump() + "}");

    // A newer version without an artifact for this platform is an error, not silence; an older one is not.
    const auto missing = updater::offered_update(*parsed, "0.6.0", "linux-aarch64");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, Kind::platform_missing);
    // With 0.8.0 running, the manifest's 0.7.0 is older, so the absent platform does not matter.
    // Only the outer layer is checked here.
    EXPECT_TRUE(updater::offered_update(*parsed, "0.8.0", "linux-aarch64"));

    // Notes and date may be absent or null; the record then carries nulls.
    const auto bare = updater::parse_manifest(
        R"({"version": "0.7.0", "notes": null, "platforms": {"linux-x86_64": {"url": "https://a/b", "signature": "s"}}})");
    // This manifest covers both forms at once: the date is absent and the notes are an explicit
    // null.
    ASSERT_TRUE(bare);
    const auto bare_offer = updater::offered_update(*bare, "0.6.0", "linux-x86_64");
    ASSERT_TRUE(bare_offer && *bare_offer);
    const auto bare_record = updater::update_record(**bare_offer);
    EXPECT_TRUE(bare_record["date"].is_null());
    EXPECT_TRUE(bare_record["body"].is_null());
}

}  // namespace
