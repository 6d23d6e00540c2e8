/*
 * Joins the installs decoded from product.db with names and art from the built-in product table or
 * the agent's summary. installed_games reads the summary once, then passes each install through
 * game_from_install, which drops those that are no game and fills in the rest. The task version
 * does the same on a worker thread, and to_json shapes the finished list for the page. The scan
 * leaves update_pending at false.
 */
#include "battlenet/games.h"

#include <array>

#include <nlohmann/json.hpp>

#include "battlenet/products.h"
#include "runtime/async/async.h"
#include "runtime/text/json.h"

namespace battlenet {

namespace {

// The launcher's own components are never games.
constexpr std::array<std::string_view, 3> kLauncherUids = {"agent", "battle.net", "bna"};

bool is_launcher_component(std::string_view uid) {
    // The match is exact and case-sensitive, so "Agent" would count as a game.
    for (const auto skipped : kLauncherUids) {
        if (uid == skipped) {
            return true;
        }
    }
    return false;
}

// An absolute subfolder replaces the install path; otherwise exactly one "/" joins them.
std::string install_dir(const ProductInstall& install) {
    // Returned early because joining an empty path would add a trailing "/": "/games/x" would
    // become "/games/x/".
    if (install.subfolder.empty()) {
        return install.install_path;
    }
    return (std::filesystem::path(install.install_path) / install.subfolder).string();
}

}  // namespace

std::optional<BattlenetGame> game_from_install(const ProductInstall& install, const AggregateIndex& aggregate,
                                               std::string_view art_base) {
    if (!install.installed || is_launcher_component(install.uid) || install.install_path.empty()) {
        return std::nullopt;
    }
    BattlenetGame game;
    game.uid = install.uid;
    // The product table wins over the summary file, whose name and art count only for a uid the
    // table lacks. The uid itself is the last resort, so a game is never left without a name
    // source. Outside the table, multiplayer stays false.
    if (const auto product = find_product(install.uid)) {
        game.name = std::string(product->name);
        game.cover_url = box_art_url(art_base, product->art_code);
        game.multiplayer = product->multiplayer;
    } else if (const auto entry = aggregate.find(install.uid); entry != aggregate.end()) {
        game.name = entry->second.name.value_or(install.uid);
        game.cover_url = entry->second.box_art_uri;
    } else {
        game.name = install.uid;
    }
    game.version = install.version;
    game.install_dir = install_dir(install);
    game.region = install.region;
    game.build_config = install.build_config;
    // Zero is also the decoder's default for a missing field, so it means no known time. The
    // division drops the milliseconds, 1999 giving 1, and brings even the largest 64-bit value
    // into the signed range before the cast.
    if (install.last_played_ms != 0) {
        game.last_played = static_cast<std::int64_t>(install.last_played_ms / 1000);
    }
    return game;
}

std::vector<BattlenetGame> installed_games(const ScanPlaces& places) {
    if (!places.agent_dir) {
        return {};
    }
    const auto aggregate = read_aggregate(*places.agent_dir);
    std::vector<BattlenetGame> games;
    for (const auto& install : read_product_db(*places.agent_dir)) {
        if (auto game = game_from_install(install, aggregate, places.art_base)) {
            games.push_back(std::move(*game));
        }
    }
    return games;
}

boost::asio::awaitable<std::vector<BattlenetGame>> installed_games_task(runtime::Runtime& runtime,
                                                                        ScanPlaces places) {
    // The job owns the places, so it does not depend on the caller's copy.
    auto scan = [places = std::move(places)] {
        try {
            return installed_games(places);
        } catch (...) {
            return std::vector<BattlenetGame>{};
        }
    };
    co_return co_await runtime.run_scan(std::move(scan));
}

nlohmann::ordered_json to_json(const std::vector<BattlenetGame>& games) {
    // The ordered JSON type keeps members in the order they are assigned, so moving a line here
    // changes the output.
    return runtime::json::array_of(games, [](const auto& game) {
        nlohmann::ordered_json entry;
        entry["uid"] = game.uid;
        entry["name"] = game.name;
        entry["version"] = game.version;
        entry["install_dir"] = game.install_dir;
        entry["last_played"] = runtime::json::or_null(game.last_played);
        entry["cover_url"] = runtime::json::or_null(game.cover_url);
        entry["multiplayer"] = game.multiplayer;
        entry["update_pending"] = game.update_pending;
        return entry;
    });
}

}  // namespace battlenet
