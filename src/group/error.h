#pragma once
// The group module's error; failures of its commands are recorded under the module name "group".

#include <string_view>
#include <variant>

#include "db/error.h"
#include "library/error.h"
#include "steam_api/error.h"

namespace group {

inline constexpr std::string_view kModule = "group";

// The library's cases, carried as a library::LibraryError.
using library::KeyStoreFailure;
using library::NoApiKey;
using library::NotSignedIn;

struct GroupFull {};
struct VanityNotResolved {};
struct SelfAdd {};
struct NoPlayer {};

using GroupError = std::variant<GroupFull, VanityNotResolved, SelfAdd, NoPlayer, steam_api::SteamApiError,
                                db::DbError, library::LibraryError>;

// The code text of each case; wrapped errors keep their own module's code.
[[nodiscard]] std::string_view error_code(const GroupError& error);

}  // namespace group
