/*
 * Tracks the game being played by polling and publishes changes on a watch. The loop runs the
 * probe as a blocking job on every third tick and reuses its last answer in between. A new
 * candidate triggers a second job for its details, and the two are joined into one NowPlaying; a
 * vanished game is withdrawn only after a grace period. The functions before the loop choose
 * between the two sources, gather name, art and last-played time, and settle the start time.
 */
#include "remote/now_playing/now_playing.h"

#include <array>

#include "battlenet/games.h"
#include "db/app_metadata.h"
#include "db/game_cache.h"
#include "db/identity.h"
#include "remote/producer_wait.h"
#include "remote/text_join.h"
#include "runtime/async/async.h"
#include "runtime/async/clock.h"
#include "runtime/text/decimal.h"
#include "steam_local/last_played.h"
#include "steam_local/library_folders.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc once a frame is inlined into run(), but
// not into the matching member operator delete, and calls the pair mismatched. Both go through asio's own
// recycling allocator; the warning is wrong for this file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace remote::now_playing {

namespace asio = boost::asio;

namespace {

// The name comes from the cached games of the stored user, so without a user there is none,
// whatever the cache holds.
std::optional<std::string> cached_name(db::Db& db, std::uint32_t app_id) {
    const auto user = db::read_user(db);
    if (!user || !*user) {
        return std::nullopt;
    }
    const auto games = db::read_cached_games(db, (*user)->steam_id);
    if (!games) {
        return std::nullopt;
    }
    for (const auto& game : *games) {
        if (game.app_id == app_id) {
            return game.name;
        }
    }
    return std::nullopt;
}

std::optional<std::string> header_url(db::Db& db, std::uint32_t app_id) {
    const std::array<std::uint32_t, 1> ids{app_id};
    const auto rows = db::read_app_metadata(db, ids);
    if (!rows || rows->empty()) {
        return std::nullopt;
    }
    return rows->front().header_url;
}

// Finds the library that holds the app, then reads its manifest, for example
// steamapps/appmanifest_440.acf. The file counts in seconds: 1700000000 becomes 1700000000000 ms.
// Each step that finds nothing ends in none, which started_at accepts.
std::optional<std::int64_t> last_played_ms(const SteamDeps& steam_deps, std::uint32_t app_id) {
    if (!steam_deps.steam_dir) {
        return std::nullopt;
    }
    const auto dir = steam_deps.steam_dir();
    if (!dir) {
        return std::nullopt;
    }
    const auto library = steam_local::find_app_library(*dir, app_id);
    if (!library || !*library) {
        return std::nullopt;
    }
    const auto seconds = steam_local::manifest_last_played(**library / "steamapps" /
                                                           join_text("appmanifest_", app_id, ".acf"));
    // Past this a value cannot be milliseconds any more; such a file is as good as none.
    if (!seconds || *seconds <= 0 || *seconds > INT64_MAX / 1000) {
        return std::nullopt;
    }
    return *seconds * 1000;
}

// One probe job; none also when the job failed, told apart by `ok`.
struct ProbeOutcome {
    bool ok = false;
    std::optional<Candidate> candidate;
};

}  // namespace

// Uses the last-played time only when it is before now and within the window. With now at 1000000,
// a value of 990000 is kept if the window is at least 10000 ms; a value equal to now or in the
// future gives now.
std::int64_t started_at(std::optional<std::int64_t> last_played, std::int64_t now_ms) {
    if (last_played && *last_played < now_ms && now_ms - *last_played <= kLastPlayedWindowMs) {
        return *last_played;
    }
    return now_ms;
}

// Steam wins when both run, and battlenet is not even called then. The app id is written as
// decimal text, the form steam_details parses back.
std::optional<Candidate> running_candidate(const std::function<std::optional<std::uint32_t>()>& steam,
                                           const std::function<std::optional<std::string>()>& battlenet) {
    if (const auto app = steam()) {
        return Candidate{NowPlayingSource::steam, std::to_string(*app)};
    }
    if (auto uid = battlenet()) {
        return Candidate{NowPlayingSource::battlenet, std::move(*uid)};
    }
    return std::nullopt;
}

// An id that is not a decimal u32 gives empty details, without even the fallback art address. A
// null db skips only the two cached lookups; art and last-played time are still filled in.
Details steam_details(const SteamDeps& steam_deps, std::string_view id) {
    const auto app_id = runtime::parse_decimal<std::uint32_t>(id);
    if (!app_id) {
        return {};
    }
    Details details;
    std::optional<std::string> header;
    if (steam_deps.db != nullptr) {
        details.name = cached_name(*steam_deps.db, *app_id);
        header = header_url(*steam_deps.db, *app_id);
    }
    details.art_url = header ? std::move(header)
                             : std::optional<std::string>(
                                   join_text(steam_deps.assets_base, "/steam/apps/", *app_id, "/header.jpg"));
    details.last_played = last_played_ms(steam_deps, *app_id);
    return details;
}

// Supplies no last-played time, so started_at falls back to the moment of publishing.
Details battlenet_details(const std::vector<battlenet::BattlenetGame>& installed, std::string_view uid) {
    for (const auto& game : installed) {
        if (game.uid == uid) {
            return Details{std::nullopt, game.name, game.cover_url};
        }
    }
    return {};
}

asio::awaitable<void> run(Deps deps, runtime::WatchSender<std::optional<NowPlaying>> out,
                          runtime::WatchReceiver<bool> shutdown) {
    std::optional<NowPlaying> current;
    auto last_seen = deps.clock.monotonic_now();
    std::optional<Candidate> probed;
    std::uint64_t tick = 0;
    for (;;) {
        // Ticks 0, 3, 6 and so on probe; the first one does, so probed is filled before it is
        // reused. After a failed probe the next two ticks carry on with the earlier answer.
        const bool recheck = tick % 3 == 0;
        ++tick;
        ProbeOutcome outcome;
        try {
            if (recheck) {
                // A copy is moved into the job, so deps.probe remains for later rounds.
                auto probe = deps.probe;
                outcome.candidate = co_await deps.runtime.run_blocking(std::move(probe));
            } else {
                outcome.candidate = probed;
            }
            // Reached only when the probe did not throw. This separates "nothing is running",
            // which may end the game, from a failure, which must not.
            outcome.ok = true;
        } catch (const std::exception&) {
            // A failed probe leaves the whole tick without effect.
        }
        if (outcome.ok) {
            probed = outcome.candidate;
            const auto now = deps.clock.monotonic_now();
            if (!probed) {
                // The order check keeps the time difference from being negative. A game that
                // returns within the grace period matches current again, so nothing is published
                // and its start time stays.
                if (current && now >= last_seen && now - last_seen >= kGrace) {
                    current.reset();
                    out.send_replace(std::nullopt);
                }
            } else {
                last_seen = now;
                // Only source and id identify a game. While they stay the same, details are not
                // looked up again and started_at does not move.
                if (!current || current->source != probed->source || current->id != probed->id) {
                    Details details;
                    try {
                        auto lookup = [lookup = deps.details, candidate = *probed] {
                            return lookup(candidate);
                        };
                        details = co_await deps.runtime.run_blocking(std::move(lookup));
                    } catch (const std::exception&) {
                        // The game is still published, without name or art and starting now. As
                        // current is then set, the lookup is not repeated while this game stays
                        // current.
                        details = {};
                    }
                    const std::int64_t now_ms = unix_millis(deps.clock.unix_now());
                    current = NowPlaying{probed->source, probed->id, std::move(details.name),
                                         std::move(details.art_url), started_at(details.last_played, now_ms)};
                    out.send_replace(current);
                }
            }
        }
        // Reached after failed ticks as well, so shutdown is noticed even if every probe throws.
        if (co_await pause_or_shutdown(deps.tick, shutdown)) {
            co_return;
        }
    }
}

}  // namespace remote::now_playing
