/*
 * Creates the two errors about a key or its value, neither holding a database cause, and maps each
 * kind to its fixed code.
 */
#include "settings/error.h"

namespace settings {

SettingsError SettingsError::unknown_key(std::string key) {
    return {Kind::unknown_key, std::move(key), {}};
}

SettingsError SettingsError::invalid_value(std::string key, std::string value) {
    return {Kind::invalid_value, std::move(key), std::move(value)};
}

std::string_view error_code(const SettingsError& error) {
    switch (error.kind()) {
        // Breaks to the shared return below the switch, so the function returns a code on every
        // path.
        case SettingsError::Kind::db:
            break;
        case SettingsError::Kind::unknown_key:
            return "unknown_key";
        case SettingsError::Kind::invalid_value:
            return "invalid_value";
    }
    return "db_error";
}

}  // namespace settings
