/*
 * Checks which keys and values the checked write accepts, and that a refusal leaves the table as
 * it was. Most tests are lists of cases passed to one fixture helper, which puts a marker in the
 * row, attempts the write and compares the row and the error with the expected outcome. The
 * remaining tests read the write time straight from the table and call the choice check without a
 * database. Writing is stricter than reading here: text is neither trimmed nor changed in case to
 * make it fit.
 */
#include <gtest/gtest.h>

#include "settings/commands.h"
#include "settings/store.h"
#include "settings_fixture.h"

namespace {

using settings_test::SettingsDb;

enum class Outcome { stored, unknown_key, invalid_value };

struct WriteCase {
    const char* key;
    // An owning string, because some values are built at run time and would be gone before the
    // cases are used.
    std::string value;
    Outcome outcome;
};

// Repeats whole units, so a multi-byte character is never split. A count of zero or less gives an
// empty string.
std::string repeat(std::string_view unit, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        out += unit;
    }
    return out;
}

// Each case first stores a marker, then writes its value through the checked write: a stored value reads
// back unchanged and untrimmed; a refused one leaves the marker.
class SettingsWrite : public SettingsDb {
  protected:
    void expect_outcomes(const std::vector<WriteCase>& cases) {
        // The leading control byte keeps the marker different from all the case values, so finding
        // it afterwards proves that the write did not reach the row.
        const std::string marker = "\x01previous";
        for (const auto& c : cases) {
            // Uses the unchecked write, which takes the marker for any key, including those the
            // checked write refuses as unknown.
            ASSERT_TRUE(settings::set(*db_, c.key, marker, 1));
            clock_.set_unix(1'700'000'500);
            const auto result = settings::set_checked(*db_, c.key, c.value);
            const auto stored = settings::get(*db_, c.key).value();
            switch (c.outcome) {
                case Outcome::stored:
                    EXPECT_TRUE(result) << c.key << " = [" << c.value << "]";
                    EXPECT_EQ(stored, c.value) << c.key;  // unchanged, untrimmed
                    break;
                case Outcome::unknown_key:
                // Both refusals share this block because they differ only in the error code. The
                // ASSERT stops the helper before error() is called on a result that holds no
                // error.
                case Outcome::invalid_value: {
                    ASSERT_FALSE(result) << c.key << " = [" << c.value << "]";
                    const char* code = c.outcome == Outcome::unknown_key ? "unknown_key" : "invalid_value";
                    EXPECT_EQ(settings::error_code(result.error()), code)
                        << c.key << " = [" << c.value << "]";
                    EXPECT_EQ(result.error().key(), c.key);
                    EXPECT_EQ(stored, marker) << c.key << ": nothing may be stored";
                    break;
                }
            }
        }
    }
};

// Keys outside the table, retired keys and keys in another case are refused.
TEST_F(SettingsWrite, KeysOutsideTheTableAreRefused) {
    // Being readable does not make a key writable: the first two names are members of the settings
    // object and remote_enabled has a typed reader, yet all three are refused here.
    expect_outcomes({
        {"steam_direct_updates", "1", Outcome::unknown_key},
        {"default_machine_name", "Den", Outcome::unknown_key},
        {"remote_enabled", "1", Outcome::unknown_key},
        {"refetch_metadata_for_tags", "1", Outcome::unknown_key},
        {"Theme_Accent", "rose", Outcome::unknown_key},
    });
}

// "Sky" would read as "sky" but is refused on writing. Empty text depends on the key: store_region
// accepts it as no region, while theme_accent needs one of its choices.
TEST_F(SettingsWrite, ChoicesAndFlagsTakeTheirExactSpelling) {
    expect_outcomes({
        {"theme_accent", "rose", Outcome::stored},
        {"theme_accent", "Sky", Outcome::invalid_value},
        {"theme_accent", "", Outcome::invalid_value},
        {"error_log_opt_out", "true", Outcome::invalid_value},
        {"error_log_opt_out", "1", Outcome::stored},
        {"error_log_opt_out", "01", Outcome::invalid_value},
        {"store_region", "", Outcome::stored},
        {"store_region", "GB", Outcome::stored},
        {"store_region", "gb", Outcome::invalid_value},
        {"lighting_sync_vividness", "vivid", Outcome::stored},
        {"friends_playing_scope", "friends", Outcome::stored},
    });
}

// Both ends of the opacity range are allowed, and "-0" passes because it compares equal to 0. The
// twenty-digit number overflows a signed 64-bit integer and is refused, not clamped. The volume is
// matched as text, so "100.0" fails although it is numerically equal to "100".
TEST_F(SettingsWrite, NumbersStayInTheirRangeAndForm) {
    expect_outcomes({
        {"theme_background_overlay_opacity", "1", Outcome::stored},
        {"theme_background_overlay_opacity", "0", Outcome::stored},
        {"theme_background_overlay_opacity", "-0", Outcome::stored},
        {"theme_background_overlay_opacity", "1.0000001", Outcome::invalid_value},
        {"theme_background_overlay_opacity", "-0.1", Outcome::invalid_value},
        {"theme_background_overlay_opacity", "nan", Outcome::invalid_value},
        {"theme_background_overlay_opacity", "inf", Outcome::invalid_value},
        {"theme_background_overlay_opacity", "", Outcome::invalid_value},
        {"last_update_check_at", "", Outcome::invalid_value},
        {"last_update_check_at", "+5", Outcome::stored},
        {"last_update_check_at", "-", Outcome::invalid_value},
        {"last_update_check_at", "+", Outcome::invalid_value},
        {"last_update_check_at", "99999999999999999999", Outcome::invalid_value},
        {"last_update_check_at", " 5", Outcome::invalid_value},
        {"big_screen_sound_volume", "100", Outcome::stored},
        {"big_screen_sound_volume", "100.0", Outcome::invalid_value},
    });
}

// The name limit applies to the trimmed text, but the text is stored as given: two spaces, 64
// letters and two spaces make 68 characters and pass, while 65 letters do not.
TEST_F(SettingsWrite, TextsCountCodePointsAndKeepTheirForm) {
    expect_outcomes({
        {"machine_name", "  " + std::string(64, 'm') + "  ", Outcome::stored},
        {"machine_name", std::string(65, 'm'), Outcome::invalid_value},
        {"machine_name", repeat("\xE2\x82\xAC", 64), Outcome::stored},  // 64 euro signs, 192 bytes
        {"machine_name", "", Outcome::stored},
        {"theme_background", "default", Outcome::stored},
        {"theme_background", "custom:67e55044-10b1-426f-9247-bb680e5fe0c8.jpeg", Outcome::stored},
        {"theme_background", "custom:not-a-uuid.png", Outcome::invalid_value},
        {"lighting_board_rest", "", Outcome::stored},
        {"lighting_board_rest", "#00ff00", Outcome::stored},
        {"lighting_board_rest", "#00ff00 ", Outcome::invalid_value},
    });
}

// Duplicate list entries are allowed, but an empty text is not an empty list; that has to be "[]".
// For the theme, empty text is accepted. Brightness must be written as an integer, so 50.0 is
// refused, and the last case shows that a theme may also be an array with its fields in order.
TEST_F(SettingsWrite, ListsAndThemesFollowTheirJsonForm) {
    const std::string theme = R"({"effect":"gradient","colors":["#010203","#ABCDEF"],"brightness":100})";
    expect_outcomes({
        {"lighting_sources", "", Outcome::invalid_value},
        {"lighting_sources", "[]", Outcome::stored},
        {"lighting_sources", R"(["dualsense","dualsense"])", Outcome::stored},
        {"lighting_sources", R"(["ICUE"])", Outcome::invalid_value},
        {"lighting_govee_lights", "", Outcome::invalid_value},
        {"lighting_govee_lights", "[]", Outcome::stored},
        {"lighting_govee_lights", R"(["AA:BB"])", Outcome::stored},
        {"lighting_govee_lights", R"("AA:BB")", Outcome::invalid_value},
        {"lighting_default_theme", "", Outcome::stored},
        {"lighting_default_theme", theme, Outcome::stored},
        {"lighting_default_theme", R"({"effect":"static","colors":[],"brightness":10})",
         Outcome::invalid_value},
        {"lighting_default_theme", R"({"effect":"static","colors":["#000000"],"brightness":50.0})",
         Outcome::invalid_value},
        {"lighting_default_theme", R"({"effect":"Static","colors":["#000000"],"brightness":50})",
         Outcome::invalid_value},
        {"lighting_default_theme", R"(["sync",["#000000"],50,"subtle"])", Outcome::stored},
    });
}

TEST_F(SettingsDb, StoredValueCarriesTheWriteTime) {
    clock_.set_unix(1'712'345'678);
    ASSERT_TRUE(settings::set_checked(*db_, "library_sort", "playtime"));
    // Queries the column directly because settings::get returns the value without its time. The
    // clock was set before the write, so that exact second is expected.
    auto updated = db_->with([](db::Connection& c) -> std::expected<std::int64_t, db::DbError> {
        auto select = c.prepare("SELECT updated_at FROM settings WHERE key = 'library_sort'");
        if (!select) {
            return std::unexpected(select.error());
        }
        (void)select->step();
        return select->integer(0);
    });
    ASSERT_TRUE(updated);
    EXPECT_EQ(*updated, 1'712'345'678);
}

TEST(CheckChoice, ExactBytesOnly) {
    const std::array<std::string_view, 2> allowed{"gpu", "grid"};
    EXPECT_TRUE(settings::check_choice("lighting_sync_capture", "grid", allowed));
    // Each refused text is a near miss: wrong case, a trailing space, nothing at all, and a prefix
    // of "grid". The error must carry the text exactly as it was passed in.
    for (const char* refused : {"GPU", "gpu ", "", "gri"}) {
        auto result = settings::check_choice("lighting_sync_capture", refused, allowed);
        ASSERT_FALSE(result) << refused;
        EXPECT_EQ(settings::error_code(result.error()), "invalid_value");
        EXPECT_EQ(result.error().value(), refused);
    }
}

}  // namespace
