#pragma once
// The bodies of the settings commands: the whole settings object for the page, and the validated write of
// one key with its side effects (lighting reload, login item). The dispatcher records a returned error under
// kModule and rejects with its code; the login-item failure is recorded here because it never reaches the
// caller.

#include <expected>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "db/db.h"
#include "error_log/error_log.h"
#include "platform/autostart.h"
#include "runtime/command/recorder.h"
#include "settings/error.h"
#include "settings/table.h"

namespace settings {

inline constexpr std::string_view kLaunchAtLoginError = "launch_at_login_error";
inline constexpr std::string_view kLaunchAtLoginModule = "tray";

// What a successful write may set in motion.
struct SetEffects {
    // Sends the lighting manager its reload message without waiting; empty when no manager runs. Sent once
    // after any stored key that begins with "lighting_".
    std::function<void()> reload_lighting;
    // The login item; null leaves launch_at_login as a stored value only.
    platform::Autostart* autostart = nullptr;
    runtime::Recorder record = &error_log::record;
};

// Passes when `value` equals one of `allowed` byte for byte.
[[nodiscard]] std::expected<void, SettingsError> check_choice(std::string_view key, std::string_view value,
                                                              std::span<const std::string_view> allowed);

// Applies the key's rule and stores the value unchanged, stamped with the Db's clock. Keys outside the
// settable rows (internal keys, steam_direct_updates, default_machine_name) are unknown_key.
[[nodiscard]] std::expected<void, SettingsError> set_checked(db::Db& db, std::string_view key,
                                                             std::string_view value);

// The record as the page's settings object: the table's keys in order, with their JSON forms.
[[nodiscard]] nlohmann::ordered_json to_json(const Settings& settings);

// settings_get: the settings object as JSON text.
[[nodiscard]] std::expected<std::string, SettingsError> settings_get(db::Db& db);

// settings_set: set_checked, then the side effects; nothing runs when the write fails.
[[nodiscard]] std::expected<void, SettingsError> settings_set(db::Db& db, std::string_view key,
                                                              std::string_view value,
                                                              const SetEffects& effects);

// Brings the login item in line with the setting. Enabling always asks the system; disabling only when it
// reports the item as enabled (a failing question is dropped silently). A failed enable or disable is
// recorded as launch_at_login_error under "tray"; nothing reaches the caller.
void apply_launch_at_login(platform::Autostart& autostart, bool enabled, const runtime::Recorder& record);

}  // namespace settings
