#pragma once
// The user preferences: the Settings record and the one table that gives each key its kind, its allowed
// texts, its default and whether the settings command may write it. Loading, the settings object, the typed
// readers and the validated write all read this table.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "lighting/theme.h"

namespace settings {

struct Settings {
    std::string theme_accent;
    std::string theme_background;
    double theme_background_overlay_opacity = 0;
    std::string home_active_tab;
    std::string library_view_mode;
    std::string library_installed_filter;
    std::string library_sort;
    std::string group_ownership_filter;
    bool error_log_opt_out = false;
    bool onboarding_completed = false;
    bool auto_update_check = false;
    std::optional<std::int64_t> last_update_check_at;
    bool update_notifications = false;
    bool steam_direct_updates = false;
    bool launch_at_login = false;
    bool play_sync_enabled = false;
    std::optional<std::string> machine_name;
    std::string default_machine_name;
    bool big_screen_on_start = false;
    std::string big_screen_theme;
    bool ps_button_big_screen = false;
    bool game_mode_quit_on_play = false;
    std::string big_screen_sound_volume;
    std::string big_screen_sound_set;
    std::string big_screen_shelf_style;
    bool remote_achievements = false;
    bool lighting_enabled = false;
    std::vector<std::string> lighting_sources;
    std::optional<lighting::Theme> lighting_default_theme;
    std::string lighting_trigger;
    std::string lighting_sync_vividness;
    std::string lighting_sync_capture;
    bool lighting_sync_all = false;
    std::optional<std::string> lighting_board_rest;
    std::optional<std::vector<std::string>> lighting_govee_lights;
    std::string lighting_govee_color;
    std::string friends_playing_scope;
    bool friends_playing_library_collapsed = false;
    std::optional<std::string> store_region;
};

// How a key's stored text is read, checked on write and shown to the page.
enum class Kind {
    choice,            // one of the row's texts, byte for byte
    background,        // "default" or a custom background value
    opacity,           // decimal float 0..1
    boolean,           // "1" / "0"
    optional_integer,  // signed 64-bit decimal, or none
    machine_name,      // any text, trimmed on read, none when empty; at most 64 characters on write
    host_name,         // derived from the system's host name, never stored
    sources,           // JSON list of lighting source names
    theme,             // JSON Theme that passes its validity rule, or none; "" clears on write
    color,             // "#RRGGBB" returned as stored, or none; "" clears on write
    string_list,       // JSON list of any strings, or none
    region,            // two letters A-Z, or none; "" clears on write
};

// One value of the record, whatever the kind.
using Value = std::variant<std::string, double, bool, std::optional<std::int64_t>, std::optional<std::string>,
                           std::vector<std::string>, std::optional<std::vector<std::string>>,
                           std::optional<lighting::Theme>>;

// Where a key's value lives in the record; std::monostate for a key outside the record.
using Field =
    std::variant<std::string Settings::*, double Settings::*, bool Settings::*,
                 std::optional<std::int64_t> Settings::*, std::optional<std::string> Settings::*,
                 std::vector<std::string> Settings::*, std::optional<std::vector<std::string>> Settings::*,
                 std::optional<lighting::Theme> Settings::*, std::monostate>;

struct SettingRow {
    std::string_view key;
    Kind kind;
    // The stored form of the default ("1"/"0", a choice, "0.25", a JSON list); empty where the default is
    // none.
    std::string_view default_text;
    std::span<const std::string_view> choices;  // Kind::choice only
    // False for keys that the record shows but the settings command refuses (another command writes them,
    // or they are never stored).
    bool settable;
    Field field;
};

inline constexpr std::size_t kKeyCount = 39;
// In record order: the order of the settings object.
extern const std::array<SettingRow, kKeyCount> kKeys;

// The row of a key of the record; null for any other key (internal keys included).
[[nodiscard]] const SettingRow* find_key(std::string_view key);

// Keys outside the record that are read as a typed value with a default (their own commands write them;
// the settings command refuses them). Keys kept as raw text (caches, marks) have no row.
inline constexpr std::size_t kInternalKeyCount = 1;
extern const std::array<SettingRow, kInternalKeyCount> kInternalKeys;

// The row of a key of the record or of an internal key; null for any other key.
[[nodiscard]] const SettingRow* find_row(std::string_view key);

// The value of a row from its stored text (absent, or breaking the rule: the default).
[[nodiscard]] Value decode(const SettingRow& row, const std::optional<std::string>& stored);
// Whether the settings command may store `value` under this row's key.
[[nodiscard]] bool accepts(const SettingRow& row, std::string_view value);

}  // namespace settings
