#pragma once
// The owned games of one Steam user: one GetOwnedGames call, cached per Steam
// id for an hour in game_cache, with the cached list as the fallback when Steam
// fails.

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "db/game_cache.h"
#include "library/error.h"
#include "morvaine_api/api_key.h"
#include "steam_api/web.h"

namespace library {

using db::CachedGame;

enum class LibrarySource { fresh, cache, stale_cache };

struct OwnedLibrary {
    std::vector<CachedGame> games;
    std::int64_t fetched_at = 0;
    LibrarySource source = LibrarySource::fresh;
};

// A cache younger than this many seconds answers without a request.
inline constexpr std::int64_t kCacheFreshSeconds = 3600;
inline constexpr std::string_view kOwnedGamesPath = "/IPlayerService/GetOwnedGames/v1/";

// Reads the Web API key when a fetch is due (the process's key cache in production).
using ApiKeySource = morvaine_api::ApiKeySource;

// One game of the reply, before it becomes a cached row.
struct OwnedGame {
    std::uint32_t appid = 0;
    std::string name;
    std::uint32_t playtime_forever = 0;
    std::uint32_t playtime_2weeks = 0;
    std::string img_icon_url;
    std::int64_t rtime_last_played = 0;
};

// The reply's games; an absent game_count gives no games whatever "games"
// holds. None when the body is not the expected record.
[[nodiscard]] std::optional<std::vector<OwnedGame>> decode_owned_games(std::string_view body);

// The cache answers when it is non-empty, its newest row is at most 3599 s old
// (a future time counts as fresh) and `force_refresh` is false. Otherwise Steam
// is asked; a Steam failure falls back to a non-empty cache ("stale_cache").
// Key-store failures and a missing key never fall back.
[[nodiscard]] boost::asio::awaitable<std::expected<OwnedLibrary, LibraryError>> owned_games(
    db::Db& db, const steam_api::Web& web, const ApiKeySource& api_key, std::string steam_id,
    bool force_refresh);

[[nodiscard]] std::string_view to_string(LibrarySource source);
// {"games":[...],"fetched_at":N,"source":"..."} with the keys in that order, as compact JSON text.
[[nodiscard]] std::string write_library(const OwnedLibrary& library);

}  // namespace library
