#pragma once
// The owned-games library's error; failures are recorded under the module name
// "library".

#include <string>
#include <string_view>
#include <variant>

#include "db/error.h"
#include "steam_api/error.h"

namespace library {

inline constexpr std::string_view kModule = "library";

// The cases of any command that reads the signed-in user's Steam data; group and friends_playing carry them
// as a LibraryError, so their code texts are written here alone.
struct NotSignedIn {};
struct NoApiKey {};
struct KeyStoreFailure {
    std::string text;
};

using LibraryError =
    std::variant<NotSignedIn, NoApiKey, steam_api::SteamApiError, db::DbError, KeyStoreFailure>;

// "not_signed_in", "no_api_key", the Steam error's own code, "db_error" or
// "key_store_error".
[[nodiscard]] std::string_view error_code(const LibraryError& error);

}  // namespace library
