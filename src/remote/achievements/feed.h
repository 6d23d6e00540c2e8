#pragma once
// The recent achievements feed: while a Steam game plays, watches the user's statistics file of that game and
// publishes each new unlock, newest first, on the server's achievements watch. One task per server start;
// it never reports an error.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "remote/achievements/details.h"
#include "remote/achievements/keyvalues.h"
#include "remote/messages/types.h"
#include "runtime/async/watch.h"

namespace runtime {
class AppHandle;
class Runtime;
}  // namespace runtime

namespace remote::achievements {

inline constexpr std::chrono::milliseconds kPoll{500};
// Unlocks stamped a little before the game's start still belong to the session.
inline constexpr std::int64_t kStartMarginSecs = 10;
inline constexpr std::uint64_t kSteamIdOffset = 76561197960265728ULL;
inline constexpr std::size_t kListLimit = 50;
inline constexpr std::int64_t kListMaxAgeMs = 86'400'000;

struct Unlock {
    UnlockKey key;
    std::int64_t time = 0;  // Unix seconds
    bool operator==(const Unlock&) const = default;
};

// Every unlock of a statistics file: cache/<stat>/AchievementTimes/<bit> holding an Int above 0.
[[nodiscard]] std::vector<Unlock> collect_unlocks(const KvMap& stats);

// The list to publish: `current` plus `added` (items whose id is already there are left out), without items
// more than a day older than `now_ms`, newest first (stable), at most kListLimit.
[[nodiscard]] std::vector<Achievement> merge_recent(std::vector<Achievement> current,
                                                    std::vector<Achievement> added, std::int64_t now_ms);

// The file's modification time; none when its metadata cannot be read.
[[nodiscard]] std::optional<std::filesystem::file_time_type> file_mtime(const std::filesystem::path& path);

struct FeedDeps {
    runtime::Runtime& runtime;
    runtime::AppHandle& app;  // the Db is looked up through it on each poll
    WebAccess web;
    std::function<std::optional<std::filesystem::path>()> steam_dir;
    std::chrono::steady_clock::duration poll = kPoll;
};

[[nodiscard]] boost::asio::awaitable<void> run(FeedDeps deps,
                                               runtime::WatchSender<std::vector<Achievement>> out,
                                               runtime::WatchReceiver<std::optional<NowPlaying>> now_playing,
                                               runtime::WatchReceiver<bool> shutdown);

}  // namespace remote::achievements
