#pragma once
// The friends-playing module's error; failures of its commands are recorded under "friends_playing".

#include <string_view>
#include <variant>

#include "db/error.h"
#include "library/error.h"
#include "metadata/error.h"
#include "steam_api/error.h"

namespace friends_playing {

inline constexpr std::string_view kModule = "friends_playing";

// The library's cases, carried as a library::LibraryError.
using library::KeyStoreFailure;
using library::NoApiKey;
using library::NotSignedIn;

using FriendsPlayingError =
    std::variant<steam_api::SteamApiError, db::DbError, library::LibraryError, metadata::MetadataError>;

// The code text of each case; a wrapped error always keeps its own module's code.
[[nodiscard]] std::string_view error_code(const FriendsPlayingError& error);

}  // namespace friends_playing
