#pragma once
// Table group_member: the user's group of at most 15 Steam users, each with the name and avatar it had
// when it was last added. Every function runs one statement under the Db lock.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "db/db.h"

namespace group {

inline constexpr std::int64_t kGroupLimit = 15;

struct GroupMember {
    std::string steam_id;
    std::string persona_name;
    std::string avatar_url;
    std::int64_t added_at = 0;  // Unix seconds of the first add

    bool operator==(const GroupMember&) const = default;

    // {"steam_id","persona_name","avatar_url","added_at"} in that order.
    [[nodiscard]] nlohmann::ordered_json serialize() const;
};

// Every member, by persona name in SQLite's NOCASE order (ASCII letters folded only).
[[nodiscard]] std::expected<std::vector<GroupMember>, db::DbError> members(db::Db& db);

[[nodiscard]] std::expected<std::int64_t, db::DbError> member_count(db::Db& db);

// A new id makes a row; a present id takes the new name and avatar and keeps its added_at.
[[nodiscard]] std::expected<void, db::DbError> upsert_member(db::Db& db, const GroupMember& member);

// Removing an id that is not in the group is no error.
[[nodiscard]] std::expected<void, db::DbError> remove_member(db::Db& db, std::string_view steam_id);

// Exactly 17 bytes, every one an ASCII digit.
[[nodiscard]] bool is_steam_id64(std::string_view text);

[[nodiscard]] std::set<std::string, std::less<>> member_ids(const std::vector<GroupMember>& members);

}  // namespace group
