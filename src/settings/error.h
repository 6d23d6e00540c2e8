#pragma once
// The settings store's error, shared by the readers, the validated write and the settings commands.

#include <optional>
#include <string>
#include <string_view>

#include "db/error.h"

namespace settings {

// Module name under which the settings commands record their failures in the error log.
inline constexpr std::string_view kModule = "settings_store";

class SettingsError {
  public:
    enum class Kind { db, unknown_key, invalid_value };

    SettingsError(db::DbError error)  // implicit: every Db helper's error lifts
        : kind_(Kind::db), db_(std::move(error)) {}
    [[nodiscard]] static SettingsError unknown_key(std::string key);
    [[nodiscard]] static SettingsError invalid_value(std::string key, std::string value);

    [[nodiscard]] Kind kind() const { return kind_; }
    // The database cause of Kind::db; null otherwise.
    [[nodiscard]] const db::DbError* db() const { return db_ ? &*db_ : nullptr; }
    [[nodiscard]] const std::string& key() const { return key_; }
    [[nodiscard]] const std::string& value() const { return value_; }

  private:
    SettingsError(Kind kind, std::string key, std::string value)
        : kind_(kind), key_(std::move(key)), value_(std::move(value)) {}

    Kind kind_;
    std::optional<db::DbError> db_;
    std::string key_;
    std::string value_;
};

// "db_error", "unknown_key" or "invalid_value".
[[nodiscard]] std::string_view error_code(const SettingsError& error);

}  // namespace settings
