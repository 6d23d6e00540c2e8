/*
 * Answers the stored user as JSON, keeping a failed read apart from a read that found nobody.
 */
#include "auth/current_user.h"

#include <nlohmann/json.hpp>

#include "auth/user.h"
#include "db/identity.h"
#include "runtime/command/invocation.h"

namespace auth {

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
    // The read itself succeeded here, so an empty result is a null answer and not a failure.
    if (!*user) {
        return nullptr;
    }
    return user_json(**user);
}

}  // namespace auth
