#pragma once
// auth_get_current_user: the signed-in Steam user, or null.

#include "runtime/command/command.h"

namespace runtime {
class Invocation;
}

namespace auth {

// db. Answers the user as {"steam_id", "persona_name", "avatar_url", "game_details_private",
// "created_at"}, or null when nobody is signed in; a database error is "db_error".
[[nodiscard]] runtime::Answer auth_get_current_user(runtime::Invocation& call);

}  // namespace auth
