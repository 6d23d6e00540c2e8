/*
 * Pins three readers of app manifests: the file name that marks an app, the record built from the
 * parsed text, and a separate scan for the last-played time. The record reader works on the
 * KeyValues tree and leaves last_played empty even when the key is there. The scan works line by
 * line instead, so it reads a value from text whose braces do not balance. The two therefore
 * disagree on broken files, and a change to one does not carry over to the other.
 */
#include "steam_local/manifest.h"

#include <gtest/gtest.h>

#include "steam_local/last_played.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"

namespace {

// The prefix and the suffix must match exactly, case included, and the part between them follows
// the strict decimal rules for 32 bits: a plus sign and 0 are fine, while a minus sign, a blank or
// 4294967296 is not.
TEST(ManifestFileName, OnlyExactDecimalNamesMarkAnApp) {
    const struct {
        const char* name;
        std::optional<std::uint32_t> id;
    } cases[] = {
        {"appmanifest_440.acf", 440},       {"appmanifest_+440.acf", 440},
        {"appmanifest_0.acf", 0},           {"appmanifest_4294967295.acf", 4294967295U},
        {"appmanifest_4294967296.acf", {}}, {"appmanifest_-1.acf", {}},
        {"appmanifest_44a.acf", {}},        {"appmanifest_.acf", {}},
        {"appmanifest_+.acf", {}},          {"appmanifest_50.acf.bak", {}},
        {"appmanifest_50.ACF", {}},         {"AppManifest_50.acf", {}},
        {"appmanifest_ 50.acf", {}},        {"xappmanifest_50.acf", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(steam_local::manifest_app_id(c.name), c.id);
    }
    // The inverse writes plain digits, so it does not give back every accepted name:
    // "appmanifest_+440.acf" reads as 440, but 440 is written without the plus.
    EXPECT_EQ(steam_local::manifest_file_name(440), "appmanifest_440.acf");
}

TEST(ManifestRecord, RequiredKeysAndFieldRules) {
    using test_support::manifest_text;
    // Missing or broken required keys skip the app.
    EXPECT_EQ(steam_local::game_from_manifest(manifest_text(20, "x", "", false)), std::nullopt);
    EXPECT_EQ(steam_local::game_from_manifest("\"AppState\" { \"appid\" \"4x\" \"installdir\" \"d\" }"),
              std::nullopt);
    EXPECT_EQ(steam_local::game_from_manifest("\"AppState\" { \"installdir\" \"d\" }"), std::nullopt);
    EXPECT_EQ(steam_local::game_from_manifest("\"AppState\" { \"appid\" \"-1\" \"installdir\" \"d\" }"),
              std::nullopt);
    // The root name is right but holds a text, so there is no object to take members from.
    EXPECT_EQ(steam_local::game_from_manifest("\"AppState\" \"flat\""), std::nullopt);
    // The extra text opens an object and leaves it unclosed, which makes the whole manifest
    // unparseable.
    EXPECT_EQ(steam_local::game_from_manifest(manifest_text(30, "x", "\t\"o\"\n\t{\n")), std::nullopt);

    // An empty installdir is present; absent name is ""; unparseable numbers are absent; StateFlags 0.
    const auto bare = steam_local::game_from_manifest(
        "\"AppState\" { \"appid\" \"+9\" \"installdir\" \"\" \"SizeOnDisk\" \"\" \"StateFlags\" \"x\" "
        "\"buildid\" \"1.5\" \"BytesToDownload\" \"-3\" }");
    ASSERT_TRUE(bare.has_value());
    EXPECT_EQ(bare->app_id, 9U);
    EXPECT_EQ(bare->name, "");
    EXPECT_EQ(bare->size_bytes, std::nullopt);
    // Unlike the other numbers, unreadable flags become 0 instead of absent, and 0 in turn means
    // not fully installed.
    EXPECT_EQ(bare->state_flags, 0U);
    EXPECT_EQ(bare->build_id, std::nullopt);
    // The text "-3" is a number but not a valid byte count, so it is dropped like any unreadable
    // one.
    EXPECT_EQ(bare->bytes_to_download, std::nullopt);
    EXPECT_FALSE(bare->fully_installed);

    // Only the root object's own members count, and the first pair of a name decides: an object there hides
    // a later text of that name. Escaped texts arrive unescaped.
    const auto nested = steam_local::game_from_manifest(
        "\"AppState\" { \"appid\" \"5\" \"installdir\" \"d\" \"UserConfig\" { \"name\" \"inner\" "
        "\"buildid\" \"7\" } \"buildid\" { } \"buildid\" \"8\" \"name\" \"a\\\"b\" } "
        "\"Other\" { \"SizeOnDisk\" \"9\" }");
    ASSERT_TRUE(nested.has_value());
    EXPECT_EQ(nested->name, "a\"b");
    // Three candidates are passed over: "7" sits inside UserConfig, the root's first "buildid" is
    // an object, and "8" comes after that object.
    EXPECT_EQ(nested->build_id, std::nullopt);
    EXPECT_EQ(nested->size_bytes, std::nullopt);

    // LastUpdated wins over its lower-case alias; the alias alone is read; LastPlayed is never read here.
    const auto both = steam_local::game_from_manifest(manifest_text(
        1, "n", "\t\"lastupdated\"\t\"5\"\n\t\"LastUpdated\"\t\"6\"\n\t\"LastPlayed\"\t\"7\"\n"));
    ASSERT_TRUE(both.has_value());
    // The alias stands first in the text with 5, so the choice goes by the spelling of the key and
    // not by position.
    EXPECT_EQ(both->last_updated, 6);
    EXPECT_EQ(both->last_played, std::nullopt);
    const auto alias = steam_local::game_from_manifest(manifest_text(1, "n", "\t\"lastupdated\"\t\"5\"\n"));
    EXPECT_EQ(alias->last_updated, 5);

    // Fully installed means that the bit of value 4 is set, whatever other bits are: 6 is 4 + 2
    // and 1028 is 1024 + 4, while 1026 is 1024 + 2 and lacks it.
    const struct {
        const char* flags;
        bool fully_installed;
    } flag_cases[] = {{"4", true}, {"6", true}, {"1026", false}, {"2", false}, {"1028", true}};
    for (const auto& c : flag_cases) {
        SCOPED_TRACE(c.flags);
        const auto g = steam_local::game_from_manifest(
            manifest_text(1, "n", std::string("\t\"StateFlags\"\t\"") + c.flags + "\"\n"));
        ASSERT_TRUE(g.has_value());
        EXPECT_EQ(g->fully_installed, c.fully_installed);
        // Turning the flags back into text shows that the full value is kept, not just the tested
        // bit.
        EXPECT_EQ(std::to_string(g->state_flags), c.flags);
    }
}

// A line qualifies when, after white space, it starts with the exact quoted key. The first such
// line settles the answer even if its value is unreadable; a later good line is not tried.
TEST(LastPlayedScan, FirstQualifyingLineDecides) {
    const struct {
        const char* label;
        std::string text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"usual form", "\"AppState\"\n{\n\t\"LastPlayed\"\t\t\"42\"\n}\n", 42},
        {"zero", "\t\"LastPlayed\"\t\t\"0\"\n", 0},
        {"negative", "\t\"LastPlayed\"\t\t\"-5\"\n", -5},
        {"plus sign", "\t\"LastPlayed\"\t\t\"+5\"\n", 5},
        {"empty value", "\t\"LastPlayed\"\t\t\"\"\n", std::nullopt},
        {"junk after digits", "\t\"LastPlayed\"\t\t\"17x\"\n", std::nullopt},
        {"no closing quote", "\t\"LastPlayed\"\t\t\"42\n}\n", 42},
        {"no closing quote, CR before LF", "\t\"LastPlayed\"\t\t\"42\r\n}\r\n", std::nullopt},
        {"CRLF with closing quote", "\t\"LastPlayed\"\t\t\"42\"\r\n}\r\n", 42},
        {"no quote after key", "\t\"LastPlayed\"\t\t42\n", std::nullopt},
        {"spaces instead of tabs", "    \"LastPlayed\"    \"77\"\n", 77},
        {"Unicode white space before key", "\xC2\xA0\xE2\x80\x83\"LastPlayed\" \"8\"\n", 8},
        {"first line broken, later good", "\t\"LastPlayed\"\t\"x\"\n\t\"LastPlayed\"\t\"9\"\n", std::nullopt},
        {"key is case-sensitive", "\t\"lastplayed\"\t\"9\"\n", std::nullopt},
        {"longer key is another key", "\t\"LastPlayedTime\"\t\"9\"\n\t\"LastPlayed\"\t\"3\"\n", 3},
        {"key not at line start", "\t\"x\" \"LastPlayed\"\t\"9\"\n", std::nullopt},
        {"last line without line feed", "\"a\" {\n\"LastPlayed\" \"11\"", 11},
        {"overflow", "\"LastPlayed\" \"9223372036854775808\"\n", std::nullopt},
        {"space inside the value", "\"LastPlayed\" \" 4\"\n", std::nullopt},
        {"invalid UTF-8 elsewhere", "\"name\" \"\xFF\"\n\"LastPlayed\" \"4\"\n", std::nullopt},
        {"no line", "\"AppState\" { }\n", std::nullopt},
    };
    const auto dir = test_support::make_temp_dir("last-played");
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The same text goes through both entry points, from memory and from a file, and the two
        // must agree.
        EXPECT_EQ(steam_local::last_played_in_text(c.text), c.expected);
        const auto path = dir / ("m" + std::to_string(n++) + ".acf");
        test_support::write_file(path, c.text);
        EXPECT_EQ(steam_local::manifest_last_played(path), c.expected);
    }
    // A file that is not there reads like one without the key, with no separate error.
    EXPECT_EQ(steam_local::manifest_last_played(dir / "absent.acf"), std::nullopt);
    std::filesystem::remove_all(dir);
}

}  // namespace
