/*
 * Reads the settings as one JSON object and stores single settings with their side effects. A
 * write passes the key and value checks, goes to the store, and then triggers a lighting reload or
 * a login-item update where the key calls for it. A read loads the record and writes its members
 * in the order of the key table.
 */
#include "settings/commands.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"
#include "settings/store.h"

namespace settings {

std::expected<void, SettingsError> check_choice(std::string_view key, std::string_view value,
                                                std::span<const std::string_view> allowed) {
    if (std::find(allowed.begin(), allowed.end(), value) != allowed.end()) {
        return {};
    }
    return std::unexpected(SettingsError::invalid_value(std::string(key), std::string(value)));
}

std::expected<void, SettingsError> set_checked(db::Db& db, std::string_view key, std::string_view value) {
    const SettingRow* row = find_key(key);
    // A key that exists but is not settable gets the same error as an unknown one. The row is
    // checked before the value because it decides which values are accepted.
    if (row == nullptr || !row->settable) {
        return std::unexpected(SettingsError::unknown_key(std::string(key)));
    }
    if (!accepts(*row, value)) {
        return std::unexpected(SettingsError::invalid_value(std::string(key), std::string(value)));
    }
    return set(db, key, value, db::unix_now(db.clock()));
}

nlohmann::ordered_json to_json(const Settings& settings) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    for (const auto& row : kKeys) {
        const std::string key(row.key);
        // Each row's field is a pointer to a member of Settings, so the visitor is compiled once
        // per member type and picks the JSON form from that type.
        std::visit(
            [&](auto field) {
                if constexpr (std::is_same_v<decltype(field), std::monostate>) {
                    return;  // the record's rows all have a field
                } else {
                    const auto& value = settings.*field;
                    using T = std::remove_cvref_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, std::optional<lighting::Theme>>) {
                        // The theme has its own writer, which receives the whole object and the
                        // key.
                        lighting::json_write_opt_theme_entry(out, key, value);
                    } else if constexpr (std::is_same_v<T, std::optional<std::int64_t>> ||
                                         std::is_same_v<T, std::optional<std::string>> ||
                                         std::is_same_v<T, std::optional<std::vector<std::string>>>) {
                        // An absent optional still gets its member, with null as the value.
                        out[key] = value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
                    } else {
                        out[key] = value;
                    }
                }
            },
            row.field);
    }
    return out;
}

std::expected<std::string, SettingsError> settings_get(db::Db& db) {
    auto settings = load(db);
    if (!settings) {
        return std::unexpected(std::move(settings.error()));
    }
    // Stored text may hold any bytes; the dump replaces invalid UTF-8 instead of throwing.
    return runtime::json::dump(to_json(*settings));
}

std::expected<void, SettingsError> settings_set(db::Db& db, std::string_view key, std::string_view value,
                                                const SetEffects& effects) {
    // A refused or failed write returns here, so no side effect runs for a value that was not
    // stored.
    if (auto stored = set_checked(db, key, value); !stored) {
        return stored;
    }
    // Matches by prefix, so each stored key that starts with "lighting_" asks for a reload; an
    // empty callback is skipped.
    if (key.starts_with("lighting_") && effects.reload_lighting) {
        effects.reload_lighting();
    }
    if (key == "launch_at_login" && effects.autostart != nullptr) {
        // The value "1" turns the login item on and any other accepted value turns it off. The
        // outcome is not returned, since the setting is already stored.
        apply_launch_at_login(*effects.autostart, value == "1", effects.record);
    }
    return {};
}

void apply_launch_at_login(platform::Autostart& autostart, bool enabled, const runtime::Recorder& record) {
    // An empty recorder is allowed; the failure then goes unreported.
    const auto note_failure = [&] {
        if (record) {
            record(kLaunchAtLoginError, kLaunchAtLoginModule);
        }
    };
    if (enabled) {
        if (!autostart.enable()) {
            note_failure();
        }
        return;
    }
    // Turning off starts with a query: when the item is not registered, or its state cannot be
    // read, nothing is removed and nothing is recorded. Turning on calls enable without asking
    // first.
    const auto registered = autostart.is_enabled();
    if (!registered || !*registered) {
        return;
    }
    if (!autostart.disable()) {
        note_failure();
    }
}

}  // namespace settings
