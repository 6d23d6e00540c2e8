#pragma once
// Handing games to the Steam client through its "steam://" links, and the game-mode quit timer that ends
// the program after a game starts from Steam's game-mode session.

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include <boost/asio/awaitable.hpp>

#include "commands/commands.h"
#include "runtime/command.h"

namespace runtime {
class AppHandle;
class Invocation;
}  // namespace runtime

namespace commands {

enum class SteamAction { details, play, install, downloads, news, controller, uninstall };

// The seven action names in declaration order (the order the unknown-name message lists them in).
inline constexpr std::pair<std::string_view, SteamAction> steam_action_names[] = {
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

inline constexpr std::chrono::milliseconds quit_delay{5000};

// Starts a detached thread that asks the application to exit with code 0 after `delay`. Nothing cancels
// it. The handle must live as long as the process (the application's handle drops requests once the
// application is gone). A thread that cannot be started leaves the program running.
void spawn_quit_timer(runtime::AppHandle& app, std::chrono::milliseconds delay = quit_delay);

// appId, action. Null, or "steam_not_installed" (not recorded) / "open_steam_game_error". The opener runs
// on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_steam_game(Deps deps, runtime::Invocation call);
// appId. Null, or "open_steam_store_page_error". The opener runs on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_steam_store_page(Deps deps,
                                                                            runtime::Invocation call);

}  // namespace commands
