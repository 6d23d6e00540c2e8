#pragma once
// Raw and typed access to the settings table. A stored value is only ever text, and a reader never fails
// because of what is stored: missing or malformed text reads as the key's default. Only a database failure
// is an error. Each call holds the Db lock for its own statement only.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/db.h"
#include "lighting/theme.h"
#include "settings/error.h"
#include "settings/table.h"

namespace settings {

// The stored text of any key (internal keys too); none when the key was never written.
[[nodiscard]] std::expected<std::optional<std::string>, SettingsError> get(db::Db& db, std::string_view key);
// Stores any text unchecked (internal keys, or values the caller has validated).
[[nodiscard]] std::expected<void, SettingsError> set(db::Db& db, std::string_view key, std::string_view value,
                                                     std::int64_t updated_at);

// The typed readers read through the key's row (find_row): its rule, and its default for a value that is
// missing or breaks the rule. The key must have a row of that kind.
[[nodiscard]] std::expected<bool, SettingsError> get_bool(db::Db& db, std::string_view key);
// The row's default also when the database fails: for callers that act on the preference and have no error
// to report.
[[nodiscard]] bool get_bool_or_default(db::Db& db, std::string_view key);
// One of the row's choices.
[[nodiscard]] std::expected<std::string, SettingsError> get_choice(db::Db& db, std::string_view key);
[[nodiscard]] std::expected<std::optional<std::string>, SettingsError> get_machine_name(db::Db& db);
[[nodiscard]] std::expected<std::vector<std::string>, SettingsError> get_lighting_sources(db::Db& db);
[[nodiscard]] std::expected<std::optional<lighting::Theme>, SettingsError> get_lighting_default_theme(
    db::Db& db);
[[nodiscard]] std::expected<std::optional<std::string>, SettingsError> get_lighting_board_rest(db::Db& db);
[[nodiscard]] std::expected<std::optional<std::vector<std::string>>, SettingsError> get_lighting_govee_lights(
    db::Db& db);
[[nodiscard]] std::expected<std::optional<std::string>, SettingsError> get_store_region(db::Db& db);

// This computer's host name as the machine's name (see machine_name_from_host). Never fails.
[[nodiscard]] std::string default_machine_name();

// Every preference of the record, read afresh (nothing is cached) in one statement under one lock, so the
// record is a consistent snapshot.
[[nodiscard]] std::expected<Settings, SettingsError> load(db::Db& db);

}  // namespace settings
