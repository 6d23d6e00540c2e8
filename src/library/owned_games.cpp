/*
 * Answers with a user's owned games from the cache or from Steam. owned_games reads the cached
 * rows first and returns them if they are fresh enough; otherwise it obtains the key, sends the
 * request, decodes the body, converts the games to rows, stores them and returns them. The rows
 * read at the beginning are kept throughout, because they are also the answer when the request or
 * its decoding fails. write_library turns whichever list was chosen into the JSON reply.
 */
#include "library/owned_games.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "runtime/text/json.h"
#include "runtime/text/json_writer.h"
#include "steam_api/decode.h"

namespace library {
namespace {

// Only appid is required; the other fields have defaults for when they are missing. A field that
// fails to decode rejects the game, and decode_owned_games then rejects the whole reply, so a
// partly read list never replaces the cache.
std::optional<OwnedGame> decode_game(const nlohmann::json& g) {
    namespace decode = steam_api::decode;
    if (!g.is_object()) {
        return std::nullopt;
    }
    const auto appid = decode::integer<std::uint32_t>(g, "appid");
    const auto name = decode::text_or(g, "name", "");
    const auto forever = decode::integer_or<std::uint32_t>(g, "playtime_forever", 0);
    const auto two_weeks = decode::integer_or<std::uint32_t>(g, "playtime_2weeks", 0);
    const auto icon = decode::text_or(g, "img_icon_url", "");
    const auto last = decode::integer_or<std::int64_t>(g, "rtime_last_played", 0);
    if (!appid.ok || !name.ok || !forever.ok || !two_weeks.ok || !icon.ok || !last.ok) {
        return std::nullopt;
    }
    return OwnedGame{appid.value, name.value, forever.value, two_weeks.value, icon.value, last.value};
}

// Each row gets the same fetch time, which lets newest_fetch date the list as a whole. The names
// are moved out of `owned`, so the caller must not use it afterwards.
std::vector<CachedGame> to_cached(std::vector<OwnedGame> owned, std::int64_t now,
                                  const runtime::Endpoints& endpoints) {
    std::vector<CachedGame> games;
    games.reserve(owned.size());
    for (auto& g : owned) {
        std::optional<std::string> icon;
        if (!g.img_icon_url.empty()) {
            icon = endpoints.url(runtime::Endpoint::steam_media, "/steamcommunity/public/images/apps/" +
                                                                     std::to_string(g.appid) + "/" +
                                                                     g.img_icon_url + ".jpg");
        }
        // A last-played time of 0 or less becomes none instead of a date in 1970.
        games.push_back(CachedGame{
            g.appid, std::move(g.name), g.playtime_forever, std::move(icon), now,
            g.rtime_last_played > 0 ? std::optional(g.rtime_last_played) : std::nullopt, g.playtime_2weeks});
    }
    return games;
}

// None when there are no rows.
std::optional<std::int64_t> newest_fetch(const std::vector<CachedGame>& games) {
    std::optional<std::int64_t> newest;
    for (const auto& game : games) {
        // value_or makes the first row compare with itself, so rows fetched at 100, 300 and 200
        // give 300 without a special starting value.
        newest = std::max(newest.value_or(game.fetched_at), game.fetched_at);
    }
    return newest;
}

}  // namespace

std::optional<std::vector<OwnedGame>> decode_owned_games(std::string_view body) {
    const auto root =
        steam_api::parse_reply(body, {"response", "game_count", "games", "appid", "name", "playtime_forever",
                                      "playtime_2weeks", "img_icon_url", "rtime_last_played"});
    if (!root || !root->is_object()) {
        return std::nullopt;
    }
    const auto response = root->find("response");
    if (response == root->end() || !response->is_object()) {
        return std::nullopt;
    }
    bool has_count = false;
    // A null count is treated like an absent one and leads to an empty list, but a count of the
    // wrong type or outside 32 bits rejects the reply. The number itself is not compared with the
    // length of the list.
    if (const auto count = response->find("game_count"); count != response->end() && !count->is_null()) {
        if (!runtime::json::as_integer<std::uint32_t>(*count)) {
            return std::nullopt;
        }
        has_count = true;
    }
    std::vector<OwnedGame> games;
    if (const auto list = response->find("games"); list != response->end()) {
        if (!list->is_array()) {
            return std::nullopt;
        }
        games.reserve(list->size());
        for (const auto& g : *list) {
            auto game = decode_game(g);
            if (!game) {
                return std::nullopt;
            }
            games.push_back(std::move(*game));
        }
    }
    // A private profile answers without game_count; its list counts as empty, and
    // so empties the cache.
    if (!has_count) {
        games.clear();
    }
    return games;
}

// steam_id is taken by value so that the coroutine owns it across its suspensions. db, web and
// api_key are references and must stay alive until the coroutine finishes.
boost::asio::awaitable<std::expected<OwnedLibrary, LibraryError>> owned_games(db::Db& db,
                                                                              const steam_api::Web& web,
                                                                              const ApiKeySource& api_key,
                                                                              std::string steam_id,
                                                                              bool force_refresh) {
    // The read happens even when forced: the fallback needs it.
    auto cached = db::read_cached_games(db, steam_id);
    if (!cached) {
        co_return std::unexpected(LibraryError(std::move(cached.error())));
    }
    // The rows read are every row of the id, so their newest time is what MAX(fetched_at) would give,
    // without taking the Db lock a second time.
    const auto newest = newest_fetch(*cached);
    const std::int64_t now = db::unix_now(db.clock());
    // With rows fetched at 1000, a call at 4599 has an age of 3599 and uses the cache, while one
    // at 4600 asks Steam. A newest time in the future gives a negative age, which passes too. An
    // empty cache never answers, so a user with no stored games causes a request on each call.
    if (newest && now - *newest <= kCacheFreshSeconds - 1 && !force_refresh && !cached->empty()) {
        co_return OwnedLibrary{std::move(*cached), *newest, LibrarySource::cache};
    }

    // The key is read only once a request is due, so a fresh cache answers even when no key is
    // stored or the key store fails.
    auto key = co_await api_key();
    if (!key) {
        co_return std::unexpected(LibraryError(KeyStoreFailure{key.error().message()}));
    }
    if (!*key) {
        co_return std::unexpected(LibraryError(NoApiKey{}));
    }

    const runtime::url::QueryParam query[] = {{"key", (*key)->reveal()},
                                              {"steamid", steam_id},
                                              {"include_appinfo", "1"},
                                              {"include_played_free_games", "1"},
                                              {"include_free_sub", "1"}};
    auto body = co_await steam_api::get(web, runtime::Endpoint::steam_api, kOwnedGamesPath, query,
                                        steam_api::StatusRule::key_401_403);
    std::optional<std::vector<OwnedGame>> owned;
    std::optional<steam_api::SteamApiError> failure;
    if (!body) {
        // A failed request and a body that cannot be decoded end up in the same variable, so both
        // get the same fallback to the cache.
        failure = body.error();
    } else if (owned = decode_owned_games(body->value_or("")); !owned) {
        failure = steam_api::SteamApiError::http();
    }
    if (failure) {
        // Steam's failure is dropped when the cache can answer; the caller records
        // only a rejection.
        if (!cached->empty()) {
            // The newest time is set whenever there are rows, so the 0 is not reached here. The
            // reply carries the old fetch time, which shows how stale the list is.
            co_return OwnedLibrary{std::move(*cached), newest.value_or(0), LibrarySource::stale_cache};
        }
        co_return std::unexpected(LibraryError(std::move(*failure)));
    }

    // The clock is read again because the key and the request may have taken a while; `now` would
    // date the rows before the reply arrived.
    const std::int64_t fetched_at = db::unix_now(db.clock());
    auto games = to_cached(std::move(*owned), fetched_at, web.endpoints);
    // An empty list is stored as well, which clears the user's earlier rows. If storing fails, the
    // call fails, even though Steam has answered.
    if (auto written = db::replace_cached_games(db, steam_id, games); !written) {
        co_return std::unexpected(LibraryError(std::move(written.error())));
    }
    co_return OwnedLibrary{std::move(games), fetched_at, LibrarySource::fresh};
}

std::string_view to_string(LibrarySource source) {
    switch (source) {
        case LibrarySource::fresh:
            return "fresh";
        case LibrarySource::cache:
            return "cache";
        case LibrarySource::stale_cache:
            return "stale_cache";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn about an enumerator left out.
    return "fresh";
}

std::string write_library(const OwnedLibrary& library) {
    // The member names and numbers take about 150 bytes a game besides the texts; room for all of it up
    // front spares the copy of a growing string.
    std::size_t bytes = 64;
    for (const auto& g : library.games) {
        // For example, 100 games with 20-byte names and 80-byte icon URLs reserve 64 + 100 * 260 =
        // 26064 bytes.
        bytes += 160 + g.name.size() + (g.icon_url ? g.icon_url->size() : 0);
    }
    runtime::json::Writer out(bytes);
    out.begin_object();
    out.key("games");
    out.begin_array();
    for (const auto& g : library.games) {
        out.begin_object();
        out.member("app_id", g.app_id);
        out.member("name", g.name);
        out.member("playtime_minutes", g.playtime_minutes);
        out.member("icon_url", g.icon_url);
        out.member("fetched_at", g.fetched_at);
        out.member("last_played", g.last_played);
        out.member("playtime_2weeks", g.playtime_2weeks);
        out.end_object();
    }
    out.end_array();
    out.member("fetched_at", library.fetched_at);
    out.member("source", to_string(library.source));
    out.end_object();
    return std::move(out).take();
}

}  // namespace library
