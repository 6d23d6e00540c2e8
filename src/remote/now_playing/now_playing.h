#pragma once
// Which game is being played on this computer, published on the server's now-playing watch. One task per
// server start; it only writes when the game changes or has been gone for the grace period.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "remote/messages/types.h"
#include "runtime/async/watch.h"

namespace battlenet {
struct BattlenetGame;
}
namespace db {
class Db;
}
namespace runtime {
class Clock;
class Runtime;
}  // namespace runtime

namespace remote::now_playing {

// A game a probe reports: the same game as another when source and id are equal.
struct Candidate {
    NowPlayingSource source = NowPlayingSource::steam;
    std::string id;
    bool operator==(const Candidate&) const = default;
};

struct Details {
    std::optional<std::int64_t> last_played;  // ms since 1970
    std::optional<std::string> name;
    std::optional<std::string> art_url;
    bool operator==(const Details&) const = default;
};

inline constexpr std::chrono::milliseconds kTick{1500};
inline constexpr std::chrono::seconds kGrace{6};
// A manifest's launch time older than this is not taken as the start of the current session.
inline constexpr std::int64_t kLastPlayedWindowMs = 172'800'000;

struct Deps {
    runtime::Runtime& runtime;
    const runtime::Clock& clock;
    // The running game, asked on every third tick (blocking); production's is running_candidate.
    std::function<std::optional<Candidate>()> probe;
    // A candidate's name, art and last launch (blocking).
    std::function<Details(const Candidate&)> details;
    std::chrono::steady_clock::duration tick = kTick;
};

// The task: ends when the shutdown watch changes or closes; the last value published stays.
[[nodiscard]] boost::asio::awaitable<void> run(Deps deps, runtime::WatchSender<std::optional<NowPlaying>> out,
                                               runtime::WatchReceiver<bool> shutdown);

// The launch time when it lies before now and at most 48 hours back; else now.
[[nodiscard]] std::int64_t started_at(std::optional<std::int64_t> last_played, std::int64_t now_ms);

// The running game: the Steam game first, Battle.net's only when no Steam game runs (so its scan of the
// installs is skipped while Steam reports one).
[[nodiscard]] std::optional<Candidate> running_candidate(
    const std::function<std::optional<std::uint32_t>()>& steam,
    const std::function<std::optional<std::string>()>& battlenet);

// What a Steam game's details come from.
struct SteamDeps {
    db::Db* db = nullptr;  // none: no name and the CDN art
    std::function<std::optional<std::filesystem::path>()> steam_dir;
    // The store image CDN's base address, for the header image when the metadata has none.
    std::string assets_base;
};

[[nodiscard]] Details steam_details(const SteamDeps& steam_deps, std::string_view id);
[[nodiscard]] Details battlenet_details(const std::vector<battlenet::BattlenetGame>& installed,
                                        std::string_view uid);

}  // namespace remote::now_playing
