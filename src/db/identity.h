#pragma once
// The two small records that many modules read: the signed-in Steam user and this installation's identity.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "db/db.h"

namespace db {

// The one row of table user, written by the Steam sign-in.
struct User {
    std::string steam_id;  // SteamID64 in decimal
    std::string persona_name;
    std::string avatar_url;
    bool game_details_private = false;
    std::int64_t created_at = 0;

    bool operator==(const User&) const = default;
};

// This installation, created once; its client id names the machine to the product web service.
struct ClientIdentity {
    std::string client_id;  // version 4 UUID, 36 lower-case characters
    std::int64_t created_at = 0;
    bool crowdsource_opt_out = true;

    bool operator==(const ClientIdentity&) const = default;
};

// None when nobody is signed in.
[[nodiscard]] std::expected<std::optional<User>, DbError> read_user(Db& db);

// Reads the identity, creating it on first use. The lock is held from BEGIN to the end, so racing callers
// can never create two.
[[nodiscard]] std::expected<ClientIdentity, DbError> client_identity(Db& db);

// Sets the sharing choice of the one identity row (read or create it first so that there is a row).
[[nodiscard]] std::expected<void, DbError> set_crowdsource_opt_out(Db& db, bool opt_out);

}  // namespace db
