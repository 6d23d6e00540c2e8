/*
 * Answers with the stored user as a JSON object, read from the database on each call.
 */
#include "commands/current_user.h"

#include "db/identity.h"
#include "runtime/invocation.h"

namespace commands {

runtime::Answer auth_get_current_user(runtime::Invocation& call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        return std::unexpected(db.error());
    }
    const auto user = db::read_user(**db);
    if (!user) {
        // Every database failure is the auth module's database case.
        return std::unexpected(runtime::module_failure("db_error"));
    }
    // No stored user is a normal outcome and answers null, apart from the failure above.
    if (!*user) {
        return nullptr;
    }
    const db::User& u = **user;
    // The ordered type keeps the fields in the order they are assigned here.
    nlohmann::ordered_json out;
    out["steam_id"] = u.steam_id;
    out["persona_name"] = u.persona_name;
    out["avatar_url"] = u.avatar_url;
    out["game_details_private"] = u.game_details_private;
    out["created_at"] = u.created_at;
    return out;
}

}  // namespace commands
