/*
 * Builds the friends-playing report, writes it as JSON and caches the text. compute_report runs
 * the steps in order: names and running games of the friends, their libraries, grouping by app,
 * game metadata, the user's own and installed games, then prices and download columns. The
 * libraries and the download columns are read several at a time, within a bound. The join keeps
 * only multiplayer games, and it must come before prices and downloads, which are asked just for
 * games that remain. ReportCache guards its entries with a mutex and holds finished text, not
 * reports.
 */
#include "friends_playing/report.h"

#include <algorithm>
#include <ranges>

#include <nlohmann/json.hpp>

#include "metadata/cache.h"
#include "metadata/prices.h"
#include "runtime/async/bounded.h"
#include "runtime/text/json.h"
#include "runtime/text/json_writer.h"
#include "runtime/text/unicode_case.h"
#include "speed_test/speed_test.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc when a coroutine of this file is inlined
// into another, but not into the matching member operator delete, and calls the pair mismatched.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace friends_playing {
namespace {

void sort_friends(std::vector<PlayingFriend>& friends) {
    if (friends.size() < 2) {
        return;
    }
    std::vector<std::pair<std::string, PlayingFriend>> keyed;
    keyed.reserve(friends.size());
    for (auto& f : friends) {
        // std::move is only a cast here: the lowered name is computed before the pair takes the
        // friend over. It is kept so that the comparisons need not lower it again.
        keyed.emplace_back(runtime::unicode::to_lower_full(f.persona_name), std::move(f));
    }
    // Someone in the game now with 0 minutes comes before someone with 600 who is not; names
    // decide only between equal minutes, and full ties keep the order they came in.
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        if (a.second.playing_now != b.second.playing_now) {
            return a.second.playing_now;
        }
        if (a.second.minutes_2weeks != b.second.minutes_2weeks) {
            return a.second.minutes_2weeks > b.second.minutes_2weeks;
        }
        return a.first < b.first;
    });
    friends.clear();
    for (auto& [key, f] : keyed) {
        friends.push_back(std::move(f));
    }
}

void write_friend(runtime::json::Writer& out, const PlayingFriend& f) {
    out.begin_object();
    out.member("steam_id", f.steam_id);
    out.member("persona_name", f.persona_name);
    out.member("avatar_url", f.avatar_url);
    out.member("last_played", f.last_played);
    out.member("minutes_2weeks", f.minutes_2weeks);
    out.member("playtime_minutes", f.playtime_minutes);
    out.member("playing_now", f.playing_now);
    out.end_object();
}

void write_game(runtime::json::Writer& out, const PlayingGame& game) {
    out.begin_object();
    out.member("app_id", game.app_id);
    out.member("name", game.name);
    out.key("friends");
    out.begin_array();
    for (const auto& f : game.friends) {
        write_friend(out, f);
    }
    out.end_array();
    out.member("minutes_2weeks", game.minutes_2weeks);
    out.member("owned", game.owned);
    out.member("installed", game.installed);
    out.member("update_pending", game.update_pending);
    out.key("price");
    game.price ? metadata::write_app_metadata(out, *game.price) : out.null();
    out.key("download");
    game.download ? write_download(out, *game.download) : out.null();
    out.member("cover_url", game.cover_url);
    out.member("header_url", game.header_url);
    out.end_object();
}

// Room for the whole text up front: member names and numbers take about 330 bytes a game, 160 a friend
// and 700 a price besides the texts.
std::size_t report_bytes(const FriendsPlayingReport& report) {
    std::size_t bytes = 128;
    const auto size = [](const std::optional<std::string>& text) { return text ? text->size() : 0; };
    for (const auto& game : report.games) {
        bytes +=
            330 + game.name.size() + size(game.cover_url) + size(game.header_url) + (game.price ? 700 : 0);
        for (const auto& f : game.friends) {
            bytes += 160 + f.steam_id.size() + f.persona_name.size() + f.avatar_url.size();
        }
    }
    for (const auto& name : report.hidden_names) {
        bytes += 3 + name.size();
    }
    return bytes;
}

}  // namespace

std::optional<std::string> ReportCache::fresh(const Key& key, std::int64_t now) const {
    const std::lock_guard lock(mutex_);
    const auto it = entries_.find(key);
    // An age equal to kReportFreshSeconds is already too old. A stale entry stays until store
    // replaces it, and a fetched_at in the future counts as fresh.
    if (it == entries_.end() || now - it->second.fetched_at >= kReportFreshSeconds) {
        return std::nullopt;
    }
    // Copied while the lock is held, since another call may replace the entry as soon as it is
    // released.
    return it->second.text;
}

void ReportCache::store(Key key, std::int64_t fetched_at, std::string text) {
    const std::lock_guard lock(mutex_);
    entries_.insert_or_assign(std::move(key), Entry{fetched_at, std::move(text)});
}

boost::asio::awaitable<std::vector<FriendLibrary>> fetch_libraries(
    db::Db& db, const steam_api::Web& web, const library::ApiKeySource& api_key,
    const std::vector<std::string>& steam_ids) {
    // One friend's failed read becomes an outcome and not an error, so the others are still
    // reported. The lambda may hold references because this coroutine stays suspended, with its
    // frame alive, until bounded_map is done.
    co_return co_await runtime::bounded_map(
        steam_ids, kLibraryReadsInFlight,
        [&](const std::string& steam_id) -> boost::asio::awaitable<FriendLibrary> {
            auto library = co_await library::owned_games(db, web, api_key, steam_id, false);
            FriendLibrary out{steam_id, LibraryOutcome::failed, {}};
            if (library) {
                // A read that succeeds with no games counts as hidden; a friend who owns nothing
                // ends up there as well.
                out.outcome = library->games.empty() ? LibraryOutcome::hidden : LibraryOutcome::games;
                out.games = std::move(library->games);
            }
            co_return out;
        });
}

std::map<std::uint32_t, AppGroup> group_by_app(const std::vector<FriendRecord>& records, std::int64_t now) {
    std::map<std::uint32_t, AppGroup> groups;
    for (const auto& record : records) {
        for (const auto& game : record.games) {
            const bool playing_now = record.in_game && *record.in_game == game.app_id;
            // One of three signs is enough. The third catches a game just started, with 0 minutes
            // and no last_played yet. An age of exactly kRecentSeconds is no longer recent. A
            // running app that is missing from the friend's own list adds nothing, as only
            // record.games is walked.
            const bool recent = game.playtime_2weeks != 0 ||
                                (game.last_played && now - *game.last_played < kRecentSeconds) || playing_now;
            if (!recent) {
                continue;
            }
            // The first friend to bring an app gives the group its name. The ordered map hands
            // groups on by rising app id, which settles full ties in sort_games.
            auto [it, added] = groups.try_emplace(game.app_id);
            if (added) {
                it->second.name = game.name;
            }
            it->second.friends.push_back(PlayingFriend{game.last_played, record.steam_id, record.persona_name,
                                                       record.avatar_url, game.playtime_2weeks,
                                                       game.playtime_minutes, playing_now});
        }
    }
    for (auto& [app_id, group] : groups) {
        sort_friends(group.friends);
    }
    return groups;
}

std::unordered_map<std::uint32_t, bool> installed_apps(
    const std::vector<steam_local::InstalledSteamGame>& games) {
    std::unordered_map<std::uint32_t, bool> out;
    for (const auto& game : games) {
        // The second-lowest bit marks a pending update: flags 6 have it, flags 4 do not. An app
        // with the bit counts as installed even when fully_installed is false; of two entries for
        // one app that both count, the last is kept.
        const bool update_pending = (game.state_flags & 2U) != 0;
        if (game.fully_installed || update_pending) {
            out.insert_or_assign(game.app_id, update_pending);
        }
    }
    return out;
}

bool is_multiplayer(const std::optional<std::string>& category_ids) {
    if (!category_ids) {
        return false;
    }
    const auto parsed = runtime::json::parse(*category_ids, runtime::json::Duplicates::keep_last);
    if (!parsed || !parsed->is_array()) {
        return false;
    }
    // The loop goes on after a match because one element that is no u32 makes the whole list count
    // as unreadable: a matching id followed by a text gives false.
    bool found = false;
    for (const auto& value : *parsed) {
        const auto id = runtime::json::as_integer<std::uint32_t>(value);
        if (!id) {
            return false;
        }
        found = found || std::ranges::find(kMultiplayerCategories, *id) != std::end(kMultiplayerCategories);
    }
    return found;
}

// Takes the group by value and empties it into the game. None means no metadata row or no
// multiplayer category, which drops the game from the report. `price` and `download` stay empty
// here; compute_report fills them afterwards.
std::optional<PlayingGame> join_game(std::uint32_t app_id, AppGroup group,
                                     const std::unordered_map<std::uint32_t, db::AppMetadata>& metadata,
                                     const std::unordered_set<std::uint32_t>& owned,
                                     const std::unordered_map<std::uint32_t, bool>& installed) {
    const auto row = metadata.find(app_id);
    if (row == metadata.end() || !is_multiplayer(row->second.category_ids)) {
        return std::nullopt;
    }
    PlayingGame game;
    game.app_id = app_id;
    game.name = std::move(group.name);
    game.friends = std::move(group.friends);
    for (const auto& f : game.friends) {
        game.minutes_2weeks += f.minutes_2weeks;
    }
    game.owned = owned.contains(app_id);
    if (const auto it = installed.find(app_id); it != installed.end()) {
        game.installed = true;
        game.update_pending = it->second;
    }
    game.cover_url = row->second.cover_url;
    game.header_url = row->second.header_url;
    return game;
}

void sort_games(std::vector<PlayingGame>& games) {
    std::vector<std::pair<std::string, PlayingGame>> keyed;
    keyed.reserve(games.size());
    for (auto& g : games) {
        keyed.emplace_back(runtime::unicode::to_lower_full(g.name), std::move(g));
    }
    // A game with 3 friends and 10 minutes comes before one with 2 friends and 900; minutes count
    // only between equal friend counts, the lowered name only after that.
    std::ranges::stable_sort(keyed, [](const auto& a, const auto& b) {
        if (a.second.friends.size() != b.second.friends.size()) {
            return a.second.friends.size() > b.second.friends.size();
        }
        if (a.second.minutes_2weeks != b.second.minutes_2weeks) {
            return a.second.minutes_2weeks > b.second.minutes_2weeks;
        }
        return a.first < b.first;
    });
    games.clear();
    for (auto& [key, g] : keyed) {
        games.push_back(std::move(g));
    }
}

std::vector<std::uint32_t> unowned_app_ids(std::span<const PlayingGame> games) {
    std::vector<std::uint32_t> ids;
    for (const auto& game : games) {
        if (!game.owned) {
            ids.push_back(game.app_id);
        }
    }
    return ids;
}

// Ends with an error when the key, the summaries or the games' metadata cannot be had. Friends
// whose library failed are counted, and a failed own library, price request or size lookup only
// leaves its part of the report unfilled, so the page still gets the rest.
boost::asio::awaitable<std::expected<FriendsPlayingReport, FriendsPlayingError>> compute_report(
    db::Db& db, const ReportDeps& deps, const db::User& user, const std::vector<std::string>& steam_ids,
    std::int64_t now) {
    FriendsPlayingReport report;
    report.friend_count = steam_ids.size();
    report.fetched_at = now;
    // Returns before the key is asked for, so an empty member list gives an empty report without
    // one.
    if (steam_ids.empty()) {
        co_return report;
    }
    auto key = co_await api_key(deps.api_key);
    if (!key) {
        co_return std::unexpected(std::move(key.error()));
    }
    auto summaries = co_await player_summaries(deps.web, *key, steam_ids);
    if (!summaries) {
        co_return std::unexpected(std::move(summaries.error()));
    }
    // Holds pointers into `summaries`, which has to stay unmoved and unchanged until the loop over
    // the libraries is done.
    std::unordered_map<std::string, const steam_api::PlayerSummary*> by_id;
    for (const auto& s : *summaries) {
        by_id.insert_or_assign(s.steamid, &s);
    }
    std::unordered_map<std::string, std::uint32_t> in_game;
    for (auto& entry : in_game_apps(*summaries)) {
        in_game.insert_or_assign(std::move(entry.steam_id), entry.app_id);
    }

    auto libraries = co_await fetch_libraries(db, deps.web, deps.api_key, steam_ids);
    std::vector<FriendRecord> records;
    for (auto& library : libraries) {
        const auto summary = by_id.find(library.steam_id);
        const bool known = summary != by_id.end();
        // A friend without a summary is shown under the Steam id, with an empty avatar.
        std::string name = known ? summary->second->personaname : library.steam_id;
        switch (library.outcome) {
            case LibraryOutcome::hidden:
                ++report.hidden_count;
                report.hidden_names.push_back(std::move(name));
                break;
            case LibraryOutcome::failed:
                ++report.failed_count;
                break;
            case LibraryOutcome::games: {
                FriendRecord record{library.steam_id, std::move(name),
                                    known ? summary->second->avatarfull : std::string(), std::nullopt,
                                    std::move(library.games)};
                if (const auto it = in_game.find(library.steam_id); it != in_game.end()) {
                    record.in_game = it->second;
                }
                records.push_back(std::move(record));
                break;
            }
        }
    }
    libraries.clear();
    runtime::unicode::sort_by_lowered(report.hidden_names,
                                      [](const std::string& n) -> const std::string& { return n; });

    auto groups = group_by_app(records, now);
    // The groups hold copies of what they need; clearing frees the friends' game lists before the
    // requests that follow.
    records.clear();
    std::vector<std::uint32_t> group_ids;
    group_ids.reserve(groups.size());
    for (const auto& [app_id, group] : groups) {
        group_ids.push_back(app_id);
    }
    auto cached = metadata::cached_with_stale_ids(db, group_ids);
    if (!cached) {
        co_return std::unexpected(FriendsPlayingError(metadata::MetadataError(std::move(cached.error()))));
    }
    if (!cached->needs_fetch.empty()) {
        auto refreshed = co_await metadata::refresh(db, deps.web, std::move(cached->needs_fetch));
        if (!refreshed) {
            co_return std::unexpected(FriendsPlayingError(std::move(refreshed.error())));
        }
    }
    // Read after the refresh, not before, so that what it brought in is part of the join.
    auto rows = db::read_app_metadata(db, group_ids);
    if (!rows) {
        co_return std::unexpected(FriendsPlayingError(std::move(rows.error())));
    }
    const auto metadata_by_id = metadata::index_rows(std::move(*rows));

    std::unordered_set<std::uint32_t> owned;
    // A failed read is no error here: `owned` stays empty, so the report marks no game as owned
    // and asks prices for all of them.
    if (auto own = co_await library::owned_games(db, deps.web, deps.api_key, user.steam_id, false); own) {
        for (const auto& game : own->games) {
            owned.insert(game.app_id);
        }
    }
    const auto installed = installed_apps(co_await deps.installed());

    for (auto& [app_id, group] : groups) {
        if (auto game = join_game(app_id, std::move(group), metadata_by_id, owned, installed)) {
            report.games.push_back(std::move(*game));
        }
    }
    // Sorted before the requests below, so the price and download ids go out in report order;
    // their results are filled in by id and leave that order alone.
    sort_games(report.games);

    const auto region = co_await metadata::price_region(db, deps.web, deps.api_key, deps.region_cache);
    if (auto prices = co_await metadata::refresh_prices(db, deps.web, unowned_app_ids(report.games), region);
        prices) {
        auto price_by_id = metadata::index_rows(std::move(*prices));
        for (auto& game : report.games) {
            if (game.owned) {
                continue;
            }
            // Each app id occurs once in the report, as the groups are a map, so taking the node
            // out moves the price without a copy and no later game misses it.
            if (auto node = price_by_id.extract(game.app_id)) {
                game.price = std::move(node.mapped());
            }
        }
    }

    std::vector<std::uint32_t> download_ids;
    for (const auto& game : report.games) {
        // An installed game without a pending update has nothing to download, so its column stays
        // empty and is written as null.
        if (!game.installed || game.update_pending) {
            download_ids.push_back(game.app_id);
        }
    }
    auto columns = co_await runtime::bounded_map(
        download_ids, kDownloadColumnsInFlight,
        [&](std::uint32_t app_id) -> boost::asio::awaitable<std::pair<std::uint32_t, PlayingDownload>> {
            co_return std::pair(app_id, co_await download_column(db, deps.lookup, deps.web, app_id));
        });
    std::unordered_map<std::uint32_t, PlayingDownload> column_by_id(columns.begin(), columns.end());
    for (auto& game : report.games) {
        if (!game.installed || game.update_pending) {
            if (const auto it = column_by_id.find(game.app_id); it != column_by_id.end()) {
                game.download = it->second;
            }
        }
    }
    co_return report;
}

// The text made here is both the reply and the cache entry, so a cached report repeats its
// original fetched_at and the page can tell its age.
std::string write_report(const FriendsPlayingReport& report) {
    runtime::json::Writer out(report_bytes(report));
    out.begin_object();
    out.key("games");
    out.begin_array();
    for (const auto& game : report.games) {
        write_game(out, game);
    }
    out.end_array();
    out.member("friend_count", report.friend_count);
    out.key("hidden_friends");
    out.begin_object();
    out.member("count", report.hidden_count);
    out.key("names");
    out.begin_array();
    for (const auto& name : report.hidden_names) {
        out.string(name);
    }
    out.end_array();
    out.end_object();
    out.member("failed_friends", report.failed_count);
    out.member("fetched_at", report.fetched_at);
    out.end_object();
    return std::move(out).take();
}

}  // namespace friends_playing
