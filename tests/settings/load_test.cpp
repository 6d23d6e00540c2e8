/*
 * Checks how stored settings text is turned into values, both as the one JSON object from
 * settings_get and through the typed readers. Most tests store raw text with settings::set, which
 * accepts malformed values, and then read it back to see the parsed value or the default. Missing
 * rows and text that breaks its rule count as the default, whereas a database failure is reported
 * as an error, except by get_bool_or_default. The last test checks how a host name is cleaned up,
 * without a database.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "runtime/text/json.h"
#include "settings/commands.h"
#include "settings/rules.h"
#include "settings/store.h"
#include "settings_fixture.h"

namespace {

using nlohmann::ordered_json;
using settings_test::SettingsDb;

// Uses EXPECT because gtest's ASSERT macros need a function returning void. After a failed read it
// parses "null" instead, so the caller gets a JSON null and the failure is already reported.
nlohmann::ordered_json settings_object(db::Db& db) {
    auto text = settings::settings_get(db);
    EXPECT_TRUE(text) << (text ? "" : std::string(settings::error_code(text.error())));
    auto parsed = runtime::json::parse_ordered(text ? *text : "null");
    EXPECT_TRUE(parsed);
    return parsed ? *parsed : ordered_json();
}

TEST_F(SettingsDb, EmptyTableGivesEveryDefaultInRecordOrder) {
    const auto expected = ordered_json::parse(R"({
        "theme_accent": "sky", "theme_background": "default", "theme_background_overlay_opacity": 0.25,
        "home_active_tab": "library", "library_view_mode": "list", "library_installed_filter": "all",
        "library_sort": "name", "group_ownership_filter": "all", "error_log_opt_out": false,
        "onboarding_completed": false, "auto_update_check": true, "last_update_check_at": null,
        "update_notifications": true, "steam_direct_updates": false, "launch_at_login": false,
        "play_sync_enabled": true, "machine_name": null, "default_machine_name": "HOST",
        "big_screen_on_start": false, "big_screen_theme": "grid", "ps_button_big_screen": false,
        "game_mode_quit_on_play": true, "big_screen_sound_volume": "60", "big_screen_sound_set": "wood",
        "big_screen_shelf_style": "metal", "remote_achievements": true, "lighting_enabled": false,
        "lighting_sources": ["icue", "aura", "chroma", "govee", "dualsense"], "lighting_default_theme": null,
        "lighting_trigger": "launch", "lighting_sync_vividness": "balanced", "lighting_sync_capture": "gpu",
        "lighting_sync_all": false, "lighting_board_rest": null, "lighting_govee_lights": null,
        "lighting_govee_color": "game", "friends_playing_scope": "group",
        "friends_playing_library_collapsed": false, "store_region": null})");
    auto got = settings_object(*db_);
    // The size is asserted before any member is looked up, since operator[] on a mutable JSON
    // object inserts a missing key as null and would hide its absence.
    ASSERT_EQ(got.size(), 39u);
    ASSERT_TRUE(got["default_machine_name"].is_string());
    EXPECT_EQ(got["default_machine_name"], settings::default_machine_name());
    // The real value depends on the machine running the test, so it is compared with
    // default_machine_name() and then overwritten with the placeholder used in the expected text.
    got["default_machine_name"] = "HOST";
    // dump() keeps member order, so this also checks the order and the JSON types (0.25 vs "0.25").
    EXPECT_EQ(got.dump(), expected.dump());
}

struct ReadCase {
    const char* key;
    const char* stored;
    // A null pointer means the stored text is expected back unchanged, as a JSON string.
    const char* expected;  // JSON of the key's value in the settings object
};

TEST_F(SettingsDb, StoredTextReadsByItsRuleOrAsTheDefault) {
    // Must outlive cases, which keeps only the pointer from c_str().
    const std::string hundred(100, 'x');  // no length limit on reading
    // Reading is more lenient than writing: "Sky" comes back as "sky" and a machine name is
    // trimmed. What still breaks the rule falls back to the default without an error. Opacity
    // "1.5" lies outside 0 to 1 and gives 0.25, and 9223372036854775808 is one above the largest
    // signed 64-bit integer and gives null. A list falls back as a whole: one unknown source,
    // "hue", brings back all five defaults instead of keeping "icue".
    const std::vector<ReadCase> cases = {
        {"theme_accent", "violet", R"("violet")"},
        {"theme_accent", "Sky", R"("sky")"},
        {"theme_accent", " rose", R"("sky")"},
        {"theme_background", "custom:67e55044-10b1-426f-9247-bb680e5fe0c8.png",
         R"("custom:67e55044-10b1-426f-9247-bb680e5fe0c8.png")"},
        {"theme_background", "custom:{67E55044-10B1-426F-9247-BB680E5FE0C8}.webp",
         R"("custom:{67E55044-10B1-426F-9247-BB680E5FE0C8}.webp")"},
        {"theme_background", "custom:67e55044-10b1-426f-9247-bb680e5fe0c8.PNG", R"("default")"},
        {"theme_background", "custom:67e55044-10b1-426f-9247-bb680e5fe0c8.png.jpg", R"("default")"},
        {"theme_background", "custom:../../etc/passwd.png", R"("default")"},
        {"theme_background_overlay_opacity", "1", "1.0"},
        {"theme_background_overlay_opacity", "0", "0.0"},
        {"theme_background_overlay_opacity", "+.5", "0.5"},
        {"theme_background_overlay_opacity", "1.5", "0.25"},
        {"theme_background_overlay_opacity", "NaN", "0.25"},
        {"theme_background_overlay_opacity", " 0.5", "0.25"},
        {"theme_background_overlay_opacity", "0x0.8p0", "0.25"},
        {"error_log_opt_out", "true", "false"},
        {"error_log_opt_out", "1", "true"},
        {"auto_update_check", "yes", "true"},
        {"auto_update_check", "0", "false"},
        {"auto_update_check", "0 ", "true"},
        {"last_update_check_at", "+5", "5"},
        {"last_update_check_at", "-9223372036854775808", "-9223372036854775808"},
        {"last_update_check_at", "9223372036854775808", "null"},
        {"last_update_check_at", "+-5", "null"},
        {"last_update_check_at", "1e3", "null"},
        {"last_update_check_at", "", "null"},
        {"machine_name", "  Den PC \t", R"("Den PC")"},
        {"machine_name", "   ", "null"},
        {"machine_name", hundred.c_str(), nullptr},  // expected: the stored text
        {"big_screen_sound_volume", "30", R"("30")"},
        {"big_screen_sound_volume", "50", R"("60")"},
        {"lighting_sources", "[]", "[]"},
        {"lighting_sources", R"(["govee","icue","govee"])", R"(["govee","icue","govee"])"},
        {"lighting_sources", R"(["icue","hue"])", R"(["icue","aura","chroma","govee","dualsense"])"},
        {"lighting_sources", "", R"(["icue","aura","chroma","govee","dualsense"])"},
        {"lighting_default_theme", R"({"effect":"static","colors":["#A0b1C2"],"brightness":100,"extra":1})",
         R"({"effect":"static","colors":["#A0b1C2"],"brightness":100})"},
        {"lighting_default_theme",
         R"({"effect":"cycle","colors":["#000000"],"brightness":5,"vividness":"vivid"})",
         R"({"effect":"cycle","colors":["#000000"],"brightness":5,"vividness":"vivid"})"},
        {"lighting_default_theme",
         R"({"effect":"static","colors":["#000000","#000000","#000000","#000000"],"brightness":5})", "null"},
        {"lighting_default_theme", R"({"effect":"static","colors":["#000000"],"brightness":101})", "null"},
        {"lighting_default_theme",
         R"({"effect":"static","effect":"sync","colors":["#000000"],"brightness":1})", "null"},
        {"lighting_board_rest", "#aBcDeF", R"("#aBcDeF")"},
        {"lighting_board_rest", "abcdef", "null"},
        {"lighting_board_rest", "#abcde", "null"},
        {"lighting_govee_lights", R"(["any","thing"])", R"(["any","thing"])"},
        {"lighting_govee_lights", R"(["a",1])", "null"},
        {"lighting_govee_lights", R"({"a":"b"})", "null"},
        {"store_region", "DE", R"("DE")"},
        {"store_region", "de", "null"},
        {"store_region", "DEU", "null"},
        {"store_region", "", "null"},
    };
    for (const auto& c : cases) {
        const std::string stored = c.stored;
        // Rows stay in the table from case to case, and a later case for the same key replaces its
        // text. Just the member named by the case is compared, so leftovers under other keys do
        // not matter.
        ASSERT_TRUE(settings::set(*db_, c.key, stored, 1));
        const std::string expected = c.expected ? c.expected : ordered_json(stored).dump();
        // Compares dumped text because JSON equality treats 1 and 1.0 as equal. Opacity stored as
        // "1" must appear as 1.0, and the dump shows the difference.
        EXPECT_EQ(settings_object(*db_)[c.key].dump(), ordered_json::parse(expected).dump())
            << c.key << " stored as [" << stored << "]";
    }
}

TEST_F(SettingsDb, TypedReadersAgreeWithTheRecord) {
    ASSERT_TRUE(settings::set(*db_, "lighting_sources", R"(["aura"])", 1));
    // An explicit null for vividness is accepted and reads as absent, the same as leaving the
    // member out.
    ASSERT_TRUE(
        settings::set(*db_, "lighting_default_theme",
                      R"({"effect":"breathing","colors":["#112233"],"brightness":40,"vividness":null})", 1));
    ASSERT_TRUE(settings::set(*db_, "lighting_board_rest", "#FFffFF", 1));
    ASSERT_TRUE(settings::set(*db_, "store_region", "US", 1));
    ASSERT_TRUE(settings::set(*db_, "machine_name", " Den ", 1));
    ASSERT_TRUE(settings::set(*db_, "remote_enabled", "1", 1));
    ASSERT_TRUE(settings::set(*db_, "lighting_trigger", "big_screen", 1));

    EXPECT_EQ(settings::get_lighting_sources(*db_).value(), std::vector<std::string>{"aura"});
    const auto theme = settings::get_lighting_default_theme(*db_).value();
    ASSERT_TRUE(theme.has_value());
    EXPECT_EQ(theme->effect, lighting::Effect::breathing);
    EXPECT_FALSE(theme->vividness.has_value());
    EXPECT_EQ(settings::get_lighting_board_rest(*db_).value(), "#FFffFF");
    EXPECT_EQ(settings::get_lighting_govee_lights(*db_).value(), std::nullopt);
    EXPECT_EQ(settings::get_store_region(*db_).value(), "US");
    EXPECT_EQ(settings::get_machine_name(*db_).value(), "Den");
    // An internal key with a row goes through the typed readers too.
    EXPECT_TRUE(settings::get_bool(*db_, "remote_enabled").value());
    EXPECT_EQ(settings::get_choice(*db_, "lighting_trigger").value(), "big_screen");
    // The plain reader knows no defaults: a key without a row gives nullopt, not an error.
    EXPECT_EQ(settings::get(*db_, "never_written").value(), std::nullopt);
}

// The typed readers answer from the table, for the record's keys and the internal ones alike: the row's
// default for a key never stored and for text that breaks the row's rule, the stored value otherwise.
TEST_F(SettingsDb, TypedReadersGiveTheRowsDefaultForMissingAndMalformedText) {
    // Pins this default as a literal. The loop below takes its expectation from the row itself, so
    // it would follow a changed default without failing. It also has to run before the loop, which
    // stores a value under this key.
    EXPECT_FALSE(settings::get_bool(*db_, "remote_enabled").value())
        << "the remote server starts switched off";
    // Gathers pointers into both tables so that one loop can cover public and internal keys
    // without copying rows.
    std::vector<const settings::SettingRow*> rows;
    for (const auto& row : settings::kKeys) {
        rows.push_back(&row);
    }
    for (const auto& row : settings::kInternalKeys) {
        rows.push_back(&row);
    }
    std::size_t booleans = 0;
    std::size_t choices = 0;
    for (const auto* row : rows) {
        const std::string key(row->key);
        if (row->kind == settings::Kind::boolean) {
            const bool fallback = row->default_text == "1";
            EXPECT_EQ(settings::get_bool(*db_, key).value(), fallback) << key << " never stored";
            // "true" is not a valid flag text, so the reader must answer with the row's default
            // even though a row now exists.
            ASSERT_TRUE(settings::set(*db_, key, "true", 1));
            EXPECT_EQ(settings::get_bool(*db_, key).value(), fallback) << key << " malformed";
            // Stores the opposite of the default, so a reader that ignores the table is caught. A
            // row with default "1" gets "0" and must then read false.
            ASSERT_TRUE(settings::set(*db_, key, fallback ? "0" : "1", 1));
            EXPECT_EQ(settings::get_bool(*db_, key).value(), !fallback) << key << " stored";
            EXPECT_EQ(settings::get_bool_or_default(*db_, key), !fallback) << key << " stored";
            ++booleans;
        } else if (row->kind == settings::Kind::choice) {
            EXPECT_EQ(settings::get_choice(*db_, key).value(), row->default_text) << key << " never stored";
            ASSERT_TRUE(settings::set(*db_, key, "not-a-choice", 1));
            EXPECT_EQ(settings::get_choice(*db_, key).value(), row->default_text) << key << " malformed";
            // Takes a value from the row's own list, so the test needs no knowledge of the
            // individual keys.
            ASSERT_TRUE(settings::set(*db_, key, row->choices.back(), 1));
            EXPECT_EQ(settings::get_choice(*db_, key).value(), row->choices.back()) << key << " stored";
            ++choices;
        }
    }
    // The exact counts show that the loop reached the rows it should, as an empty table would
    // otherwise pass. They have to be updated when a boolean or choice row is added or removed.
    EXPECT_EQ(booleans, 15u);
    EXPECT_EQ(choices, 15u);
}

TEST_F(SettingsDb, InvalidUtf8InAStoredValueDoesNotBreakTheObject) {
    // The byte 0xFF cannot occur in UTF-8. It is replaced by U+FFFD, the bytes EF BF BD, while the
    // valid letters before it stay and the object remains parseable.
    ASSERT_TRUE(settings::set(*db_, "machine_name", "Den\xff", 1));
    EXPECT_EQ(settings_object(*db_)["machine_name"], "Den\xEF\xBF\xBD");
}

TEST_F(SettingsDb, PoisonedDatabaseIsDbError) {
    // An exception leaving the callback poisons the database, and every check below relies on that
    // state. The exception itself still reaches the caller, which is why an int is expected here.
    EXPECT_THROW((void)db_->with([](db::Connection&) -> std::expected<void, db::DbError> { throw 1; }), int);
    auto got = settings::settings_get(*db_);
    ASSERT_FALSE(got);
    EXPECT_EQ(settings::error_code(got.error()), "db_error");
    ASSERT_NE(got.error().db(), nullptr);
    EXPECT_EQ(got.error().db()->message(), "db lock poisoned");
    // The key and value are both valid, so the refusal can come only from the database and not
    // from the write rules.
    auto set = settings::settings_set(*db_, "theme_accent", "rose", {});
    ASSERT_FALSE(set);
    EXPECT_EQ(settings::error_code(set.error()), "db_error");
    EXPECT_EQ(settings::error_code(settings::get_bool(*db_, "launch_at_login").error()), "db_error");
    // This key defaults to true, so the result can be told apart from a plain false returned on
    // failure.
    EXPECT_TRUE(settings::get_bool_or_default(*db_, "update_notifications"))
        << "a failed read gives the default";
}

TEST(MachineName, HostNameRule) {
    const std::string seventy(70, 'h');
    // Holds 70 letters of two bytes each, 140 bytes in total. The limit is 64 code points, so the
    // expected result is the first 128 bytes; a limit counted in bytes would keep just 32 letters.
    const std::string sixty_four_umlauts = [] {
        std::string s;
        for (int i = 0; i < 70; ++i) {
            s += "\xC3\xBC";  // ü
        }
        return s;
    }();
    struct Case {
        std::string host;
        std::string expected;
    };
    // Surrounding whitespace is trimmed first, so a name made of blanks counts as empty and gets
    // the fallback text. An invalid byte is replaced and does not cause the name to be rejected.
    const std::vector<Case> cases = {
        {"den-pc", "den-pc"},
        {"  den-pc\n", "den-pc"},
        {"", "This computer"},
        {" \t ", "This computer"},
        {seventy, std::string(64, 'h')},
        {sixty_four_umlauts, sixty_four_umlauts.substr(0, 128)},
        {"pc\xff", "pc\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(settings::machine_name_from_host(c.host), c.expected) << c.host;
    }
}

}  // namespace
