#pragma once
// The store-metadata module's error; the metadata commands record failures under "metadata".

#include <string>
#include <string_view>
#include <variant>

#include "db/error.h"
#include "steam_api/error.h"

namespace metadata {

inline constexpr std::string_view kModule = "metadata";

// A list that could not be written as JSON text.
struct JsonError {
    std::string message;
};

using MetadataError = std::variant<steam_api::SteamApiError, db::DbError, JsonError>;

// The Steam error's own code, "db_error" or "serde_error".
[[nodiscard]] std::string_view error_code(const MetadataError& error);

}  // namespace metadata
