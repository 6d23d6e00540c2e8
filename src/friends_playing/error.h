#pragma once
// The friends-playing module's error; failures of its commands are recorded under "friends_playing".

#include <string>
#include <string_view>
#include <variant>

#include "db/error.h"
#include "library/error.h"
#include "metadata/error.h"
#include "steam_api/error.h"

namespace friends_playing {

inline constexpr std::string_view kModule = "friends_playing";

struct NotSignedIn {};
struct NoApiKey {};
struct KeyStoreFailure {
    std::string text;
};

using FriendsPlayingError = std::variant<NotSignedIn, NoApiKey, steam_api::SteamApiError, db::DbError,
                                         library::LibraryError, metadata::MetadataError, KeyStoreFailure>;

// The code text of each case; a wrapped error always keeps its own module's code.
[[nodiscard]] std::string_view error_code(const FriendsPlayingError& error);

}  // namespace friends_playing
