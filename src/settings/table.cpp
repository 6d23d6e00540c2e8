/*
 * Describes each setting as a table row and interprets setting texts by that row. A lookup finds
 * the row by key; decode then turns stored text into a typed value, falling back to a default or
 * none, while accepts judges a text offered for writing. Both switch on the row's kind but apply
 * their own rules, so a text can be accepted and still read back as none. A new kind needs a case
 * in both, and a new key needs a row whose member type matches what decode returns.
 */
#include "settings/table.h"

#include <algorithm>

#include "settings/rules.h"
#include "settings/store.h"

namespace settings {

namespace {

using namespace std::string_view_literals;

// Choices are compared byte for byte, so "Sky" is not an accent. Removing a name from one of these
// lists makes values already stored under it read as the row's default.
constexpr std::array kAccents{"sky"sv, "violet"sv, "emerald"sv, "rose"sv, "amber"sv, "slate"sv};
constexpr std::array kTabs{"library"sv, "group"sv, "stats"sv};
constexpr std::array kViewModes{"list"sv, "covers"sv};
constexpr std::array kInstalledFilters{"all"sv, "installed"sv, "not_installed"sv};
constexpr std::array kSorts{"name"sv, "last_played"sv, "playtime"sv};
constexpr std::array kOwnershipFilters{"all"sv, "some"sv};
constexpr std::array kBigScreenThemes{"grid"sv, "mediabar"sv, "shelf"sv, "bookshelf"sv};
// These are texts, not numbers: "060" or "60.0" matches none of them.
constexpr std::array kSoundVolumes{"100"sv, "60"sv, "30"sv, "0"sv};
constexpr std::array kSoundSets{"wood"sv, "glass"sv, "air"sv};
constexpr std::array kShelfStyles{"metal"sv, "wood"sv, "neon"sv};
constexpr std::array kTriggers{"launch"sv, "big_screen"sv};
constexpr std::array kCaptures{"gpu"sv, "grid"sv};
constexpr std::array kGoveeColors{"game"sv, "wallpaper"sv};
constexpr std::array kScopes{"group"sv, "friends"sv};
// Kept as JSON because decode runs it through the same parser as stored text. Each name must be
// one that lighting::source_from_name knows, since decode dereferences the parsed default without
// a test.
constexpr std::string_view kDefaultSources = R"(["icue","aura","chroma","govee","dualsense"])";

using S = Settings;

}  // namespace

// Each row gives the key, kind, default text, choices, settable flag and target member. The
// default of a choice or background is returned unchecked, so it must itself be a valid value. The
// empty defaults of the optional kinds are not parsed; those kinds read as none when nothing is
// stored. The array size is fixed by kKeyCount, so adding a row without raising it does not
// compile.
const std::array<SettingRow, kKeyCount> kKeys{{
    {"theme_accent", Kind::choice, "sky", kAccents, true, &S::theme_accent},
    {"theme_background", Kind::background, "default", {}, true, &S::theme_background},
    {"theme_background_overlay_opacity",
     Kind::opacity,
     "0.25",
     {},
     true,
     &S::theme_background_overlay_opacity},
    {"home_active_tab", Kind::choice, "library", kTabs, true, &S::home_active_tab},
    {"library_view_mode", Kind::choice, "list", kViewModes, true, &S::library_view_mode},
    {"library_installed_filter", Kind::choice, "all", kInstalledFilters, true, &S::library_installed_filter},
    {"library_sort", Kind::choice, "name", kSorts, true, &S::library_sort},
    {"group_ownership_filter", Kind::choice, "all", kOwnershipFilters, true, &S::group_ownership_filter},
    {"error_log_opt_out", Kind::boolean, "0", {}, true, &S::error_log_opt_out},
    {"onboarding_completed", Kind::boolean, "0", {}, true, &S::onboarding_completed},
    {"auto_update_check", Kind::boolean, "1", {}, true, &S::auto_update_check},
    {"last_update_check_at", Kind::optional_integer, "", {}, true, &S::last_update_check_at},
    {"update_notifications", Kind::boolean, "1", {}, true, &S::update_notifications},
    // Written only by the Steam direct-control command.
    {"steam_direct_updates", Kind::boolean, "0", {}, false, &S::steam_direct_updates},
    {"launch_at_login", Kind::boolean, "0", {}, true, &S::launch_at_login},
    {"play_sync_enabled", Kind::boolean, "1", {}, true, &S::play_sync_enabled},
    {"machine_name", Kind::machine_name, "", {}, true, &S::machine_name},
    {"default_machine_name", Kind::host_name, "", {}, false, &S::default_machine_name},
    {"big_screen_on_start", Kind::boolean, "0", {}, true, &S::big_screen_on_start},
    {"big_screen_theme", Kind::choice, "grid", kBigScreenThemes, true, &S::big_screen_theme},
    {"ps_button_big_screen", Kind::boolean, "0", {}, true, &S::ps_button_big_screen},
    {"game_mode_quit_on_play", Kind::boolean, "1", {}, true, &S::game_mode_quit_on_play},
    {"big_screen_sound_volume", Kind::choice, "60", kSoundVolumes, true, &S::big_screen_sound_volume},
    {"big_screen_sound_set", Kind::choice, "wood", kSoundSets, true, &S::big_screen_sound_set},
    {"big_screen_shelf_style", Kind::choice, "metal", kShelfStyles, true, &S::big_screen_shelf_style},
    {"remote_achievements", Kind::boolean, "1", {}, true, &S::remote_achievements},
    {"lighting_enabled", Kind::boolean, "0", {}, true, &S::lighting_enabled},
    {"lighting_sources", Kind::sources, kDefaultSources, {}, true, &S::lighting_sources},
    {"lighting_default_theme", Kind::theme, "", {}, true, &S::lighting_default_theme},
    {"lighting_trigger", Kind::choice, "launch", kTriggers, true, &S::lighting_trigger},
    {"lighting_sync_vividness", Kind::choice, "balanced", lighting::kVividnessNames, true,
     &S::lighting_sync_vividness},
    {"lighting_sync_capture", Kind::choice, "gpu", kCaptures, true, &S::lighting_sync_capture},
    {"lighting_sync_all", Kind::boolean, "0", {}, true, &S::lighting_sync_all},
    {"lighting_board_rest", Kind::color, "", {}, true, &S::lighting_board_rest},
    {"lighting_govee_lights", Kind::string_list, "", {}, true, &S::lighting_govee_lights},
    {"lighting_govee_color", Kind::choice, "game", kGoveeColors, true, &S::lighting_govee_color},
    {"friends_playing_scope", Kind::choice, "group", kScopes, true, &S::friends_playing_scope},
    {"friends_playing_library_collapsed",
     Kind::boolean,
     "0",
     {},
     true,
     &S::friends_playing_library_collapsed},
    {"store_region", Kind::region, "", {}, true, &S::store_region},
}};

// These rows have no member in Settings, hence std::monostate, and load does not visit them. They
// are reachable through find_row but not find_key, and settable is false, so accepts refuses them.
const std::array<SettingRow, kInternalKeyCount> kInternalKeys{{
    // Written by the remote server's switch.
    {"remote_enabled", Kind::boolean, "0", {}, false, std::monostate{}},
}};

namespace {

template <std::size_t N>
const SettingRow* find_in(const std::array<SettingRow, N>& rows, std::string_view key) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const SettingRow& row) { return row.key == key; });
    // The pointer refers to the static table itself, so callers may keep it and must not free it.
    return it == rows.end() ? nullptr : &*it;
}

}  // namespace

const SettingRow* find_key(std::string_view key) {
    // Searches the record's keys only, so an internal key such as remote_enabled gives null here.
    return find_in(kKeys, key);
}

const SettingRow* find_row(std::string_view key) {
    const SettingRow* row = find_key(key);
    // The record's table is searched first and the internal one only on a miss; null means that
    // neither has the key.
    return row != nullptr ? row : find_in(kInternalKeys, key);
}

namespace {

bool is_choice(const SettingRow& row, std::string_view text) {
    return std::find(row.choices.begin(), row.choices.end(), text) != row.choices.end();
}

// The stored text when it passes the read rule of a kind that keeps text as stored, else none.
std::optional<std::string> stored_if(const std::optional<std::string>& stored,
                                     bool (*rule)(std::string_view)) {
    // The rule is a plain function pointer, so only functions and lambdas without captures can be
    // passed.
    return stored && rule(*stored) ? stored : std::nullopt;
}

}  // namespace

// The alternative held by the result depends only on the row's kind, not on the stored text, which
// is what lets callers use std::get with a fixed type.
Value decode(const SettingRow& row, const std::optional<std::string>& stored) {
    switch (row.kind) {
        case Kind::choice:
            // Both branches give a std::string, never an optional. A stored "foo" for
            // lighting_trigger reads as "launch".
            return stored && is_choice(row, *stored) ? *stored : std::string(row.default_text);
        case Kind::background:
            return stored && is_valid_theme_background(*stored) ? *stored : std::string(row.default_text);
        case Kind::opacity:
            // The argument of value_or is evaluated even when the stored text parses, so the row's
            // default must be a valid opacity. With the default "0.25", a stored "1.5" is out of
            // range and reads as 0.25.
            return stored ? parse_overlay_opacity(*stored).value_or(*parse_overlay_opacity(row.default_text))
                          : *parse_overlay_opacity(row.default_text);
        case Kind::boolean:
            // The text "true" is neither "1" nor "0", so it reads as the default: true for
            // auto_update_check, false for lighting_enabled.
            return parse_opt_bool(stored).value_or(row.default_text == "1");
        case Kind::optional_integer:
            return parse_opt_i64(stored);
        case Kind::machine_name:
            // Length is not checked on reading, so a longer name that was stored without accepts
            // is returned whole.
            return stored ? trimmed_machine_name(*stored) : std::nullopt;
        case Kind::host_name:
            // The stored text is ignored and the host is asked on each decode.
            return default_machine_name();
        case Kind::sources: {
            // One unknown name rejects the whole list and brings back the default sources. A
            // stored [] is valid and stays an empty list, so having no sources differs from having
            // no stored value.
            auto list = stored ? parse_lighting_sources(*stored) : std::nullopt;
            return list ? std::move(*list) : *parse_lighting_sources(row.default_text);
        }
        case Kind::theme:
            return stored ? parse_theme(*stored) : std::nullopt;
        case Kind::color:
            // Parsing serves only as the test; the text is returned as stored, not as a parsed
            // color.
            return stored_if(stored, [](std::string_view text) { return parse_hex_color(text).has_value(); });
        case Kind::string_list:
            return stored ? parse_string_list(*stored) : std::nullopt;
        case Kind::region:
            return stored_if(stored, is_valid_store_region);
    }
    return std::string();
}

bool accepts(const SettingRow& row, std::string_view value) {
    // Tested before any rule, so even a well-formed "1" for steam_direct_updates is refused.
    if (!row.settable) {
        return false;
    }
    switch (row.kind) {
        case Kind::choice:
            return is_choice(row, value);
        case Kind::background:
            return is_valid_theme_background(value);
        case Kind::opacity:
            return parse_overlay_opacity(value).has_value();
        case Kind::boolean:
            return value == "1" || value == "0";
        case Kind::optional_integer:
            // The copy is needed because the parser takes an optional std::string. Empty text is
            // refused, so this key cannot be cleared by a checked write.
            return parse_opt_i64(std::string(value)).has_value();
        case Kind::machine_name:
            // Empty or all-space text passes and later reads as none, which is how a name is
            // cleared.
            return is_valid_machine_name(value);
        case Kind::host_name:
            return false;
        case Kind::sources:
            return parse_lighting_sources(value).has_value();
        case Kind::theme:
            // Empty text is let through without being parsed, as it also is for color below.
            return value.empty() || parse_theme(value).has_value();
        case Kind::color:
            return value.empty() || parse_hex_color(value).has_value();
        case Kind::string_list:
            // Unlike a theme, a list cannot be cleared with empty text, which is not a JSON array.
            // [] passes and reads back as an empty list rather than none.
            return parse_string_list(value).has_value();
        case Kind::region:
            // Empty text passes here but fails the two-byte rule in decode, so a region stored as
            // "" reads back as none.
            return value.empty() || is_valid_store_region(value);
    }
    return false;
}

}  // namespace settings
