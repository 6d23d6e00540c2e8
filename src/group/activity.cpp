#include "group/activity.h"

#include <unordered_map>

#include <nlohmann/json.hpp>

#include "db/identity.h"
#include "group/json_room.h"
#include "group/name_order.h"
#include "group/steam.h"
#include "group/store.h"
#include "runtime/decimal.h"
#include "runtime/json.h"
#include "runtime/unicode.h"
#include "steam_local/commands.h"

namespace group {
namespace {

constexpr const char* unnamed_game = "a game";

std::set<std::uint32_t> fully_installed_ids(const std::vector<steam_local::InstalledSteamGame>& games) {
    std::set<std::uint32_t> ids;
    for (const auto& game : games) {
        if (game.fully_installed) {
            ids.insert(game.app_id);
        }
    }
    return ids;
}

}  // namespace

std::vector<GroupPlayingEntry> playing_entries(const std::vector<steam_api::PlayerSummary>& summaries) {
    std::vector<GroupPlayingEntry> entries;
    for (const auto& s : summaries) {
        if (!s.gameid) {
            continue;
        }
        const bool named = s.gameextrainfo && !runtime::unicode::trim(*s.gameextrainfo).empty();
        entries.push_back(GroupPlayingEntry{s.steamid, runtime::parse_decimal<std::uint32_t>(*s.gameid),
                                            named ? *s.gameextrainfo : std::string(unnamed_game)});
    }
    return entries;
}

std::vector<SharedGame> aggregate_shared_games(const std::vector<VisibleLibrary>& libraries,
                                               const std::set<std::uint32_t>& installed) {
    std::vector<SharedGame> games;
    std::unordered_map<std::uint32_t, std::size_t> index;  // app id -> position in `games`
    for (const auto& library : libraries) {
        for (const auto& game : library.games) {
            auto [it, added] = index.try_emplace(game.app_id, games.size());
            if (added) {
                SharedGame shared;
                shared.app_id = game.app_id;
                shared.name = game.name;
                shared.icon_url = game.icon_url;
                games.push_back(std::move(shared));
            }
            auto& shared = games[it->second];
            shared.owners.push_back(SharedGameOwner{library.steam_id, game.playtime_minutes});
            shared.total_playtime_minutes += game.playtime_minutes;
        }
    }
    for (auto& game : games) {
        game.host_installed = installed.contains(game.app_id);
        game.installed_count = game.host_installed ? 1 : 0;
        game.all_members_own = game.owners.size() == libraries.size();
    }
    sort_by_lowered_name(games, [](const SharedGame& g) -> const std::string& { return g.name; });
    return games;
}

boost::asio::awaitable<std::expected<std::vector<GroupPlayingEntry>, GroupError>> group_playing(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key_source) {
    auto group = members(db);
    if (!group) {
        co_return std::unexpected(GroupError(std::move(group.error())));
    }
    if (group->empty()) {
        co_return std::vector<GroupPlayingEntry>{};
    }
    auto key = api_key(api_key_source);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    std::vector<std::string> ids;
    ids.reserve(group->size());
    for (auto& member : *group) {
        ids.push_back(std::move(member.steam_id));
    }
    auto summaries = co_await player_summaries(web, *key, std::move(ids));
    if (!summaries) {
        co_return std::unexpected(std::move(summaries.error()));
    }
    co_return playing_entries(*summaries);
}

boost::asio::awaitable<std::expected<SharedGamesReport, GroupError>> shared_games(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key, runtime::Runtime& runtime) {
    auto user = db::read_user(db);
    if (!user) {
        co_return std::unexpected(GroupError(std::move(user.error())));
    }
    if (!*user) {
        co_return std::unexpected(GroupError(NotSignedIn{}));
    }
    auto group = members(db);
    if (!group) {
        co_return std::unexpected(GroupError(std::move(group.error())));
    }
    std::vector<std::string> people{(*user)->steam_id};
    for (auto& member : *group) {
        people.push_back(std::move(member.steam_id));
    }

    SharedGamesReport report;
    std::vector<VisibleLibrary> visible;
    for (auto& person : people) {
        auto library = co_await library::owned_games(db, web, api_key, person, false);
        if (library && !library->games.empty()) {
            visible.push_back(VisibleLibrary{std::move(person), std::move(library->games)});
        } else {
            report.private_member_ids.push_back(std::move(person));
        }
    }
    const auto installed = co_await steam_local::installed_games_task(runtime);
    report.games = aggregate_shared_games(visible, fully_installed_ids(installed));
    report.generated_at = db::unix_now(db.clock());
    co_return report;
}

nlohmann::ordered_json to_json(const std::vector<GroupPlayingEntry>& entries) {
    auto out = array_with_room(entries.size());
    for (const auto& e : entries) {
        auto o = object_with_room(3);
        o["steam_id"] = e.steam_id;
        o["app_id"] = runtime::json::or_null(e.app_id);
        o["game_name"] = e.game_name;
        out.push_back(std::move(o));
    }
    return out;
}

nlohmann::ordered_json to_json(const SharedGamesReport& report) {
    auto games = array_with_room(report.games.size());
    for (const auto& g : report.games) {
        auto owners = array_with_room(g.owners.size());
        for (const auto& owner : g.owners) {
            auto o = object_with_room(2);
            o["steam_id"] = owner.steam_id;
            o["playtime_minutes"] = owner.playtime_minutes;
            owners.push_back(std::move(o));
        }
        auto game = object_with_room(8);
        game["app_id"] = g.app_id;
        game["name"] = g.name;
        game["icon_url"] = runtime::json::or_null(g.icon_url);
        game["host_installed"] = g.host_installed;
        game["installed_count"] = g.installed_count;
        game["total_playtime_minutes"] = g.total_playtime_minutes;
        game["owners"] = std::move(owners);
        game["all_members_own"] = g.all_members_own;
        games.push_back(std::move(game));
    }
    nlohmann::ordered_json out;
    out["games"] = std::move(games);
    out["private_member_ids"] = report.private_member_ids;
    out["generated_at"] = report.generated_at;
    return out;
}

}  // namespace group
