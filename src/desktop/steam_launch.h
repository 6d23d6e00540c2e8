#pragma once
// Handing games to the Steam client through its "steam://" links.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "desktop/commands.h"
#include "runtime/command/command.h"

namespace runtime {
class Invocation;
}

namespace desktop {

enum class SteamAction { details, play, install, downloads, news, controller, uninstall };

// The seven action names in declaration order (the order the unknown-name message lists them in).
inline constexpr std::pair<std::string_view, SteamAction> kSteamActionNames[] = {
    {"details", SteamAction::details},     {"play", SteamAction::play},
    {"install", SteamAction::install},     {"downloads", SteamAction::downloads},
    {"news", SteamAction::news},           {"controller", SteamAction::controller},
    {"uninstall", SteamAction::uninstall},
};

// The link an action opens; `store_base` is the Steam store's origin (for "news").
[[nodiscard]] std::string steam_link(SteamAction action, std::uint32_t app_id, std::string_view store_base);
// "steam://store/<id>" inside the client when Steam is installed, else the web store page.
[[nodiscard]] std::string store_page_link(std::uint32_t app_id, bool steam_installed,
                                          std::string_view store_base);

// appId, action; "play" in game mode arms the quit timer unless the user turned it off. Null, or
// "steam_not_installed" (not recorded) / "open_steam_game_error". The opener runs on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_steam_game(Deps deps, runtime::Invocation call);
// appId. Null, or "open_steam_store_page_error". The opener runs on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_steam_store_page(Deps deps,
                                                                            runtime::Invocation call);

}  // namespace desktop
