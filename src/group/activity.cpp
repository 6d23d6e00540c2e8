/*
 * Reports what the group's members are playing now and who among the user and the members owns
 * which game, and writes both answers as JSON. For the second, shared_games reads one library
 * after another into a SharedGamesTally, finishes the tally against the games installed on this
 * machine, and write_shared_games turns the report into text. An owner is stored as an index into
 * the report's owner_ids, so libraries and ids have to be added in the same order.
 */
#include "group/activity.h"

#include <nlohmann/json.hpp>

#include "db/identity.h"
#include "group/json_room.h"
#include "group/steam.h"
#include "group/store.h"
#include "runtime/text/decimal.h"
#include "runtime/text/json.h"
#include "runtime/text/json_writer.h"
#include "runtime/text/unicode.h"
#include "runtime/text/unicode_case.h"
#include "steam_local/commands.h"

namespace group {
namespace {

constexpr const char* kUnnamedGame = "a game";

// Games not flagged as fully installed are left out, so they show as not installed on the host.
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
        // A name of blanks counts as missing and becomes the placeholder. The trim is only a test:
        // a real name is kept with its blanks.
        const bool named = s.gameextrainfo && !runtime::unicode::trim(*s.gameextrainfo).empty();
        // A gameid that is no u32 still gives an entry, only without an app id: "4294967296" is
        // too large, yet the player is listed under the game's name.
        entries.push_back(GroupPlayingEntry{s.steamid, runtime::parse_decimal<std::uint32_t>(*s.gameid),
                                            named ? *s.gameextrainfo : std::string(kUnnamedGame)});
    }
    return entries;
}

void SharedGamesTally::add(std::vector<db::CachedGame> games) {
    held_.reserve(held_.size() + games.size());
    for (db::CachedGame& game : games) {
        // The slot offered for a new app is the index it is about to take in met_, so the push
        // below must follow at once. Libraries {10, 20} and then {20, 30} give slots 0, 1 for the
        // first and 1, 2 for the second.
        const auto [slot, added] = slots_.find_or_add(game.app_id, static_cast<std::uint32_t>(met_.size()));
        if (added) {
            // Name and icon come from the first library that holds the game; later libraries add
            // only to the counts.
            met_.push_back(Met{game.app_id, std::move(game.name), std::move(game.icon_url), 0, 0});
        }
        Met& met = met_[slot];
        ++met.owners;
        met.total_playtime_minutes += game.playtime_minutes;
        held_.push_back(Held{slot, game.playtime_minutes});
    }
    // The loop moved strings out of the elements, not the elements out of the vector, so its size
    // still holds. An empty library would count as a person too and keep all_members_own from
    // being true.
    library_sizes_.push_back(games.size());
}

// Consumes the tally: names and icons are moved out of it, hence the && that makes callers give it
// up.
std::vector<SharedGame> SharedGamesTally::finish(const std::set<std::uint32_t>& installed) && {
    std::vector<SharedGame> games(met_.size());
    for (std::size_t slot = 0; slot < met_.size(); ++slot) {
        Met& met = met_[slot];
        SharedGame& game = games[slot];
        game.app_id = met.app_id;
        game.name = std::move(met.name);
        game.icon_url = std::move(met.icon_url);
        game.host_installed = installed.contains(game.app_id);
        // Only this machine is looked at, so the count is 0 or 1 however many people own the game.
        game.installed_count = game.host_installed ? 1 : 0;
        game.total_playtime_minutes = met.total_playtime_minutes;
        game.owners.reserve(met.owners);
        // Compared with the libraries added, not with the whole group: with three libraries read
        // and one private, a game with three owners counts as owned by all.
        game.all_members_own = met.owners == library_sizes_.size();
    }
    // Owners in people order: the libraries' games are held in the order they were added.
    std::size_t next = 0;
    // Here next runs on through held_ across all libraries. With sizes 2, 2 and held slots 0, 1,
    // 1, 2, person 0 goes to games 0 and 1, person 1 to games 1 and 2.
    for (std::size_t person = 0; person < library_sizes_.size(); ++person) {
        for (std::size_t i = 0; i < library_sizes_[person]; ++i, ++next) {
            games[held_[next].slot].owners.push_back(
                SharedGameOwner{static_cast<std::uint32_t>(person), held_[next].playtime_minutes});
        }
    }
    // Must stay after the owners are filled in, because held_ finds a game by its slot and sorting
    // moves the games away from their slots.
    runtime::unicode::sort_by_lowered(games,
                                      [](const SharedGame& g) -> const std::string& { return g.name; });
    return games;
}

// For libraries that are already all in memory; an owner's person is then the library's position
// in the given vector.
std::vector<SharedGame> aggregate_shared_games(std::vector<VisibleLibrary> libraries,
                                               const std::set<std::uint32_t>& installed) {
    SharedGamesTally tally;
    for (auto& library : libraries) {
        tally.add(std::move(library.games));
    }
    return std::move(tally).finish(installed);
}

boost::asio::awaitable<std::expected<std::vector<GroupPlayingEntry>, GroupError>> group_playing(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key_source) {
    auto group = members(db);
    if (!group) {
        co_return std::unexpected(GroupError(std::move(group.error())));
    }
    // An empty group is answered before the key is read, so it needs neither a key nor a request.
    if (group->empty()) {
        co_return std::vector<GroupPlayingEntry>{};
    }
    auto key = co_await api_key(api_key_source);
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
    // The user goes first, ahead of the members; group_playing, by contrast, asks about the
    // members alone.
    std::vector<std::string> people{(*user)->steam_id};
    for (auto& member : *group) {
        people.push_back(std::move(member.steam_id));
    }

    // Each library is folded in as soon as it is read: the Db lock is held for one read at a time, and the
    // folding between two reads leaves room for the other callers waiting on it.
    SharedGamesReport report;
    SharedGamesTally tally;
    for (auto& person : people) {
        auto library = co_await library::owned_games(db, web, api_key, person, false);
        // A failed read and an empty library are treated alike: the person is listed as private
        // and the report goes on, so one unreadable library does not fail the call.
        if (library && !library->games.empty()) {
            // These two pushes must stay paired, since the tally numbers people by the libraries
            // it was given. If the user and the second member are readable but the first is not,
            // owner_ids holds two ids and the second member is person 1.
            tally.add(std::move(library->games));
            report.owner_ids.push_back(std::move(person));
        } else {
            report.private_member_ids.push_back(std::move(person));
        }
    }
    const auto installed = co_await steam_local::installed_games_task(runtime);
    report.games = std::move(tally).finish(fully_installed_ids(installed));
    // Taken after the last read, so it marks when the report was complete, not when it was asked
    // for.
    report.generated_at = db::unix_now(db.clock());
    co_return report;
}

nlohmann::ordered_json to_json(const std::vector<GroupPlayingEntry>& entries) {
    auto out = array_with_room(entries.size());
    for (const auto& e : entries) {
        auto o = object_with_room(3);
        o["steam_id"] = e.steam_id;
        // An entry without an app id is written with null, so the member is present in each
        // object.
        o["app_id"] = runtime::json::or_null(e.app_id);
        o["game_name"] = e.game_name;
        out.push_back(std::move(o));
    }
    return out;
}

std::string write_shared_games(const SharedGamesReport& report) {
    // Each owner's id is written once and repeated as text: there are tens of thousands of owners and a
    // handful of people.
    std::vector<std::string> owner_texts;
    owner_texts.reserve(report.owner_ids.size());
    for (const auto& id : report.owner_ids) {
        // The extra 2 is for the quotes around the id.
        runtime::json::Writer text(id.size() + 2);
        text.string(id);
        owner_texts.push_back(std::move(text).take());
    }
    // The member names and numbers take about 150 bytes a game and 50 an owner besides the texts; room for
    // all of it up front spares the copy of a string of megabytes growing.
    std::size_t bytes = 256;
    for (const auto& g : report.games) {
        // Only an estimate of the room. A game with a 10-byte name, a 40-byte icon and two owners
        // with 19-byte texts adds 160 + 10 + 40 + 2 * (56 + 19) = 360.
        bytes += 160 + g.name.size() + (g.icon_url ? g.icon_url->size() : 0);
        for (const auto& owner : g.owners) {
            bytes += 56 + owner_texts[owner.person].size();
        }
    }
    runtime::json::Writer out(bytes);
    out.begin_object();
    out.key("games");
    out.begin_array();
    for (const auto& g : report.games) {
        out.begin_object();
        out.member("app_id", g.app_id);
        out.member("name", g.name);
        out.member("icon_url", g.icon_url);
        out.member("host_installed", g.host_installed);
        out.member("installed_count", g.installed_count);
        out.member("total_playtime_minutes", g.total_playtime_minutes);
        out.key("owners");
        out.begin_array();
        for (const auto& owner : g.owners) {
            out.begin_object();
            out.key("steam_id");
            // The text already carries its quotes, so it goes in as it stands; string would quote
            // it again. The index is valid as long as person numbers and owner_ids were built
            // together.
            out.written(owner_texts[owner.person]);
            out.member("playtime_minutes", owner.playtime_minutes);
            out.end_object();
        }
        out.end_array();
        out.member("all_members_own", g.all_members_own);
        out.end_object();
    }
    out.end_array();
    out.key("private_member_ids");
    out.begin_array();
    for (const auto& id : report.private_member_ids) {
        out.string(id);
    }
    out.end_array();
    out.member("generated_at", report.generated_at);
    out.end_object();
    return std::move(out).take();
}

}  // namespace group
