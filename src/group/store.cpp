/*
 * Keeps the group's members in the group_member table and gives them their JSON form. Reading goes
 * through db.with and changing through db.write, each running a lambda on the connection and
 * returning its result or the database error.
 */
#include "group/store.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "db/rows.h"
#include "group/json_room.h"

namespace group {
namespace {

// The column numbers follow the order of the SELECT in members(), so the two must change together.
// One column that cannot be read fails the row instead of leaving a field at its default.
std::expected<GroupMember, db::DbError> read_member_row(const db::Statement& row) {
    GroupMember member;
    if (auto read = db::first_failure(
            {db::take(row.text(0), member.steam_id), db::take(row.text(1), member.persona_name),
             db::take(row.text(2), member.avatar_url), db::take(row.integer(3), member.added_at)});
        !read) {
        return std::unexpected(std::move(read.error()));
    }
    return member;
}

}  // namespace

nlohmann::ordered_json GroupMember::serialize() const {
    auto out = object_with_room(4);
    out["steam_id"] = steam_id;
    out["persona_name"] = persona_name;
    out["avatar_url"] = avatar_url;
    out["added_at"] = added_at;
    return out;
}

std::expected<std::vector<GroupMember>, db::DbError> members(db::Db& db) {
    return db.with([](db::Connection& connection) {
        return db::read_all_rows(connection,
                                 "SELECT steam_id, persona_name, avatar_url, added_at FROM group_member "
                                 "ORDER BY persona_name COLLATE NOCASE",
                                 read_member_row);
    });
}

std::expected<std::int64_t, db::DbError> member_count(db::Db& db) {
    return db.with([](db::Connection& connection) -> std::expected<std::int64_t, db::DbError> {
        auto count = db::read_first_row(connection, "SELECT COUNT(*) FROM group_member",
                                        [](const db::Statement& row) { return row.integer(0); });
        if (!count) {
            return std::unexpected(std::move(count.error()));
        }
        // The value is optional because a query may yield no row; COUNT(*) gives one even for an
        // empty table, so the 0 is only a fallback.
        return count->value_or(0);
    });
}

std::expected<void, db::DbError> upsert_member(db::Db& db, const GroupMember& member) {
    return db.write([&member](db::Connection& connection) {
        // added_at is left out of the update, so a member first added at 100 and added again at
        // 200 gets the new name and avatar but keeps 100.
        return db::run_once(
            connection,
            "INSERT INTO group_member (steam_id, persona_name, avatar_url, added_at) VALUES (?, ?, ?, ?) "
            "ON CONFLICT(steam_id) DO UPDATE SET persona_name = excluded.persona_name, "
            "avatar_url = excluded.avatar_url",
            member.steam_id, member.persona_name, member.avatar_url, member.added_at);
    });
}

std::expected<void, db::DbError> remove_member(db::Db& db, std::string_view steam_id) {
    return db.write([steam_id](db::Connection& connection) {
        return db::run_once(connection, "DELETE FROM group_member WHERE steam_id = ?", steam_id);
    });
}

// Checks the form only: 17 zeros pass, 16 digits do not. The length test also rejects empty text,
// for which all_of alone would be true.
bool is_steam_id64(std::string_view text) {
    return text.size() == 17 && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// The set owns copies of the ids, so it may outlive the vector it was made from.
std::set<std::string, std::less<>> member_ids(const std::vector<GroupMember>& members) {
    std::set<std::string, std::less<>> ids;
    for (const auto& member : members) {
        ids.insert(member.steam_id);
    }
    return ids;
}

}  // namespace group
