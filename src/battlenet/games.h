#pragma once
// The installed Battle.net games: product.db's installs named through the product table or the agent's
// summary file. Reads files only; never fails (missing or damaged files give fewer games).

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "battlenet/aggregate.h"
#include "battlenet/product_db.h"

namespace runtime {
class Runtime;
}

namespace battlenet {

struct BattlenetGame {
    std::optional<std::int64_t> last_played;  // Unix seconds
    std::string uid;
    std::string name;
    std::string version;
    std::string install_dir;
    std::string region;        // may be empty
    std::string build_config;  // may be empty
    std::optional<std::string> cover_url;
    bool multiplayer = false;
    bool update_pending = false;

    bool operator==(const BattlenetGame&) const = default;
};

// Where the scan reads and how it names box art.
struct ScanPlaces {
    // The agent's folder; none gives no games.
    std::optional<std::filesystem::path> agent_dir;
    // The box-art host's base address, without a trailing "/".
    std::string art_base;
};

// The game an install stands for; none for an install that is not installed, belongs to the launcher
// itself ("agent", "battle.net", "bna") or has no install path.
[[nodiscard]] std::optional<BattlenetGame> game_from_install(const ProductInstall& install,
                                                             const AggregateIndex& aggregate,
                                                             std::string_view art_base);

// Every game of product.db in file order.
[[nodiscard]] std::vector<BattlenetGame> installed_games(const ScanPlaces& places);

// installed_games on the runtime's blocking pool; a scan that throws gives no games.
[[nodiscard]] boost::asio::awaitable<std::vector<BattlenetGame>> installed_games_task(
    runtime::Runtime& runtime, ScanPlaces places);

// The library's list: uid, name, version, install_dir, last_played, cover_url, multiplayer,
// update_pending, in that order (region and build_config stay inside).
[[nodiscard]] nlohmann::ordered_json to_json(const std::vector<BattlenetGame>& games);

}  // namespace battlenet
