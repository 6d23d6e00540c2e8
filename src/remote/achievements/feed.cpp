/*
 * Polls the running game's statistics file and publishes unlocks that were not there before. Each
 * poll first decides which game to follow, then reads the file if its modification time changed,
 * and finally turns the new unlocks into items merged into the published list. The three steps
 * share one record of the tracked game, and the later two dereference it, so they may run only
 * after the first has succeeded. The loop awaits each poll before pausing, so polls never overlap
 * and the record cannot be replaced while a step is suspended.
 */
#include "remote/achievements/feed.h"

#include <algorithm>
#include <system_error>
#include <unordered_set>

#include "db/db.h"
#include "remote/achievements/keyvalues.h"
#include "remote/producer_wait.h"
#include "remote/text_join.h"
#include "runtime/async/async.h"
#include "runtime/async/clock.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/managed_state.h"
#include "runtime/text/decimal.h"
#include "settings/store.h"

namespace remote::achievements {

namespace asio = boost::asio;

namespace {

struct TrackedGame {
    std::uint32_t app_id = 0;
    std::int64_t start = 0;
    std::filesystem::path stats_path;
    std::filesystem::path schema_path;
    std::optional<std::string> game;
    std::optional<Schema> schema;  // none: not loaded
    // Keys already handled for this record. The statistics file repeats old unlocks on each read,
    // so this is what makes an unlock new.
    std::set<UnlockKey> seen;
    // Time of the last version that was read successfully; none at first, so a new record reads
    // the file at once.
    std::optional<std::filesystem::file_time_type> stats_mtime;
};

// Holds what must survive between polls. Community data is kept per app and outlives the tracked
// record, so returning to a game within a day needs no new fetch.
class Feed {
  public:
    Feed(FeedDeps deps, runtime::WatchSender<std::vector<Achievement>> out,
         runtime::WatchReceiver<std::optional<NowPlaying>> now_playing)
        : deps_(std::move(deps)), out_(std::move(out)), now_playing_(std::move(now_playing)) {}

    asio::awaitable<void> poll();

  private:
    // The game to follow now; none ends the poll (and drops the record).
    bool follow(const std::shared_ptr<db::Db>& db);
    // Works out the two file paths for a game. Gives none without a usable Steam id or Steam
    // directory; the next poll then tries again.
    std::optional<TrackedGame> make_record(db::Db& db, std::uint32_t app_id, std::int64_t start,
                                           std::optional<std::string> game) const;
    asio::awaitable<std::vector<Unlock>> new_unlocks();
    asio::awaitable<void> publish(std::vector<Unlock> unlocks, const std::shared_ptr<db::Db>& db);

    // Runs a job through the runtime and turns an exception into none. Jobs that return an
    // optional themselves come back nested, which is why callers flatten the result with
    // value_or(std::nullopt).
    template <class Job>
    asio::awaitable<std::optional<std::invoke_result_t<Job&>>> blocking(Job job) {
        try {
            co_return co_await deps_.runtime.run_blocking(std::move(job));
        } catch (const std::exception&) {
            co_return std::nullopt;  // a failed job counts as nothing read
        }
    }

    FeedDeps deps_;
    runtime::WatchSender<std::vector<Achievement>> out_;
    runtime::WatchReceiver<std::optional<NowPlaying>> now_playing_;
    CommunityMap community_;
    std::optional<TrackedGame> tracked_;
};

bool Feed::follow(const std::shared_ptr<db::Db>& db) {
    const auto playing = now_playing_.borrow();
    std::optional<std::uint32_t> app_id;
    if (playing && playing->source == NowPlayingSource::steam) {
        app_id = runtime::parse_decimal<std::uint32_t>(playing->id);
    }
    // A failed read of the first gate counts as off, of the second as on.
    if (!app_id || !db || !settings::get_bool_or_default(*db, "remote_enabled") ||
        !settings::get_bool_or_default(*db, "remote_achievements")) {
        // Dropping the record also forgets the seen keys. If the feed is turned on again in the
        // same session, the file is read afresh and merge_recent removes items still listed by id.
        tracked_.reset();
        return false;
    }
    // Milliseconds to seconds, less the margin: a start of 1700000005000 gives 1699999995.
    const std::int64_t start = playing->started_at / 1000 - kStartMarginSecs;
    // Starting the same game again changes the start time, so it gets a new record with no seen
    // keys.
    if (tracked_ && tracked_->app_id == *app_id && tracked_->start == start) {
        return true;
    }
    tracked_ = make_record(*db, *app_id, start, playing->name);
    return tracked_.has_value();
}

std::optional<TrackedGame> Feed::make_record(db::Db& db, std::uint32_t app_id, std::int64_t start,
                                             std::optional<std::string> game) const {
    const auto steam_id_text = signed_in_steam_id(db);
    if (!steam_id_text) {
        return std::nullopt;
    }
    const auto steam_id = runtime::parse_decimal<std::uint64_t>(*steam_id_text);
    // The offset is subtracted from an unsigned number below, so a smaller id would wrap around to
    // a huge one.
    if (!steam_id || *steam_id < kSteamIdOffset || !deps_.steam_dir) {
        return std::nullopt;
    }
    const auto steam_dir = deps_.steam_dir();
    if (!steam_dir) {
        return std::nullopt;
    }
    const auto stats = *steam_dir / "appcache" / "stats";
    TrackedGame record;
    record.app_id = app_id;
    record.start = start;
    // With the id 76561197960265729 and app 440 the file is UserGameStats_1_440.bin.
    record.stats_path = stats / join_text("UserGameStats_", *steam_id - kSteamIdOffset, "_", app_id, ".bin");
    record.schema_path = stats / join_text("UserGameStatsSchema_", app_id, ".bin");
    record.game = std::move(game);
    return record;
}

asio::awaitable<std::vector<Unlock>> Feed::new_unlocks() {
    TrackedGame& game = *tracked_;
    // Jobs are named locals: g++ 12 mishandles temporaries that live across a co_await.
    auto read_mtime = [path = game.stats_path] { return file_mtime(path); };
    const auto mtime = (co_await blocking(std::move(read_mtime))).value_or(std::nullopt);
    // Any different time counts as a change, even an earlier one.
    if (!mtime || mtime == game.stats_mtime) {
        co_return std::vector<Unlock>{};
    }
    auto read_stats = [path = game.stats_path] { return read_kv_file(path); };
    const auto tree = (co_await blocking(std::move(read_stats))).value_or(std::nullopt);
    if (!tree) {
        co_return std::vector<Unlock>{};  // tried again at the next poll: the time is not stored
    }
    // This time was taken before the read. If the file is written in between, its newer time
    // differs at the next poll and it is read again.
    game.stats_mtime = mtime;
    std::vector<Unlock> fresh;
    for (auto& unlock : collect_unlocks(*tree)) {
        if (unlock.time >= game.start && !game.seen.contains(unlock.key)) {
            fresh.push_back(std::move(unlock));
        }
    }
    // Oldest first, with the key settling equal times so that the order is repeatable.
    std::ranges::sort(fresh, [](const Unlock& a, const Unlock& b) {
        return std::tie(a.time, a.key) < std::tie(b.time, b.key);
    });
    co_return fresh;
}

asio::awaitable<void> Feed::publish(std::vector<Unlock> unlocks, const std::shared_ptr<db::Db>& db) {
    TrackedGame& game = *tracked_;
    // The schema is loaded on the first unlock and again whenever it is empty or lacks one of the
    // keys, since the file may have been filled in meanwhile. A failed load is retried at the next
    // new unlock.
    const bool reload = !game.schema || game.schema->entries.empty() ||
                        std::ranges::any_of(unlocks, [&game](const Unlock& u) {
                            return !game.schema->entries.contains(u.key);
                        });
    if (reload) {
        auto read_schema = [path = game.schema_path] { return schema_achievements(path, "english"); };
        game.schema = co_await blocking(std::move(read_schema));
    }
    // The name reported by the player state wins; the schema's name only fills a gap.
    if (!game.game && game.schema && game.schema->game_name) {
        game.game = game.schema->game_name;
    }
    // Runs parallel to `unlocks`: entry i describes unlock i in the loop below.
    std::vector<SchemaEntry> entries;
    for (const auto& unlock : unlocks) {
        game.seen.insert(unlock.key);
        const SchemaEntry* known = nullptr;
        if (game.schema) {
            if (const auto found = game.schema->entries.find(unlock.key);
                found != game.schema->entries.end()) {
                known = &found->second;
            }
        }
        entries.push_back(known != nullptr ? *known : fallback_entry(unlock.key));
    }
    // Points into community_, whose map nodes stay in place when other apps are added.
    const CommunityData* community = co_await community_data(deps_.web, community_, game.app_id);
    const auto steam_id = signed_in_steam_id(*db);
    std::vector<Achievement> added;
    for (std::size_t i = 0; i < unlocks.size(); ++i) {
        added.push_back(build_achievement(deps_.web.endpoints, game.app_id, game.game, entries[i],
                                          unlocks[i].time, *community, steam_id));
    }
    // Nothing is awaited between reading the current list and replacing it, so the merge works on
    // the list as it stands now, not as it was before the fetch.
    out_.send_replace(
        merge_recent(out_.current(), std::move(added), unix_millis(deps_.web.clock.unix_now())));
}

// Holding the shared pointer keeps the database open for the whole poll. It may be null, which
// follow rejects before publish dereferences it.
asio::awaitable<void> Feed::poll() {
    const auto db = deps_.app.states().get<db::Db>();
    if (!follow(db)) {
        co_return;
    }
    auto unlocks = co_await new_unlocks();
    if (unlocks.empty()) {
        co_return;
    }
    co_await publish(std::move(unlocks), db);
}

}  // namespace

std::vector<Unlock> collect_unlocks(const KvMap& stats) {
    std::vector<Unlock> out;
    const KvMap* cache = stats.find_map("cache");
    if (cache == nullptr) {
        return out;
    }
    // Keys within a map are unique, so each unlock key occurs once here.
    for (const auto& [stat_key, stat_value] : cache->entries) {
        const KvMap* stat = stat_value.as_map();
        const KvMap* times = stat != nullptr ? stat->find_map("AchievementTimes") : nullptr;
        if (times == nullptr) {
            continue;
        }
        for (const auto& [bit_key, time_value] : times->entries) {
            // A time of zero or below is not an unlock.
            if (const auto* time = time_value.as_int(); time != nullptr && *time > 0) {
                out.push_back(Unlock{UnlockKey{stat_key, bit_key}, *time});
            }
        }
    }
    return out;
}

std::vector<Achievement> merge_recent(std::vector<Achievement> current, std::vector<Achievement> added,
                                      std::int64_t now_ms) {
    std::unordered_set<std::string> ids;
    for (const auto& item : current) {
        ids.insert(item.id);
    }
    for (auto& item : added) {
        // The insert fails for a listed id and also for a repeat within `added`; the item already
        // in the list is kept.
        if (ids.insert(item.id).second) {
            current.push_back(std::move(item));
        }
    }
    // An item exactly 86400000 ms old stays and one a millisecond older goes. A time ahead of the
    // clock gives a negative age and stays.
    std::erase_if(current,
                  [now_ms](const Achievement& item) { return now_ms - item.unlocked_at > kListMaxAgeMs; });
    // Sorting must come before the cut so that the oldest items fall off: 53 items lose the last
    // three.
    std::ranges::stable_sort(current, std::ranges::greater{}, &Achievement::unlocked_at);
    if (current.size() > kListLimit) {
        current.resize(kListLimit);
    }
    return current;
}

std::optional<std::filesystem::file_time_type> file_mtime(const std::filesystem::path& path) {
    // The error_code overload makes a missing file an ordinary result instead of an exception.
    std::error_code error;
    const auto time = std::filesystem::last_write_time(path, error);
    if (error) {
        return std::nullopt;
    }
    return time;
}

asio::awaitable<void> run(FeedDeps deps, runtime::WatchSender<std::vector<Achievement>> out,
                          runtime::WatchReceiver<std::optional<NowPlaying>> now_playing,
                          runtime::WatchReceiver<bool> shutdown) {
    // Copied before `deps` is moved into the feed.
    const std::chrono::steady_clock::duration pause = deps.poll;
    Feed feed(std::move(deps), std::move(out), std::move(now_playing));
    for (;;) {
        co_await feed.poll();
        // The pause starts after the poll ends, so a slow fetch delays the next one. Shutdown is
        // noticed here, after the current poll has finished.
        if (co_await pause_or_shutdown(pause, shutdown)) {
            co_return;
        }
    }
}

}  // namespace remote::achievements
