/*
 * Builds links for the Steam client or the web store and hands them to the system opener. Both
 * commands read the app id, then the Steam web service for the store's base address, and look for
 * a local Steam folder before choosing or opening a link. Starting a game in game mode can also
 * start the quit timer, once the link has been opened.
 */
#include "commands/steam_launch.h"

#include "commands/system_open.h"
#include "lib/invocation.h"
#include "lib/service_inputs.h"
#include "settings/store.h"
#include "steam_api/web.h"
#include "steam_local/steam_dir.h"

namespace commands {
namespace {

std::string with_id(std::string_view prefix, std::uint32_t app_id) {
    return std::string(prefix) + std::to_string(app_id);
}

// The quit timer runs only for "play" in game mode, and unless the user turned it off; an unreadable
// setting counts as on.
bool wants_quit_timer(lib::Invocation& call) {
    const auto db = call.app().states().get<db::Db>();
    if (db == nullptr) {
        return true;
    }
    // The two defaults cover different cases: the argument true is for a setting that is not
    // stored, value_or(true) for a read that fails.
    return settings::get_bool(*db, "game_mode_quit_on_play", true).value_or(true);
}

}  // namespace

std::string steam_link(SteamAction action, std::uint32_t app_id, std::string_view store_base) {
    switch (action) {
        case SteamAction::details:
            return with_id("steam://nav/games/details/", app_id);
        case SteamAction::play:
            return with_id("steam://rungameid/", app_id);
        case SteamAction::install:
            return with_id("steam://install/", app_id);
        case SteamAction::downloads:
            // The downloads page belongs to no single game, so the id is ignored.
            return "steam://open/downloads";
        case SteamAction::news:
            return with_id("steam://openurl/" + std::string(store_base) + "/news/app/", app_id);
        case SteamAction::controller:
            return with_id("steam://controllerconfig/", app_id);
        case SteamAction::uninstall:
            return with_id("steam://uninstall/", app_id);
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new action lacks a case.
    return {};
}

std::string store_page_link(std::uint32_t app_id, bool steam_installed, std::string_view store_base) {
    if (steam_installed) {
        return with_id("steam://store/", app_id);
    }
    return with_id(std::string(store_base) + "/app/", app_id);
}

lib::Answer open_steam_game(lib::Invocation& call) {
    const auto app_id = call.u32("appId");
    if (!app_id) {
        return std::unexpected(app_id.error());
    }
    const auto action = call.enumeration<SteamAction>("action", steam_action_names);
    if (!action) {
        return std::unexpected(action.error());
    }
    const auto web = lib::steam_web(call);
    if (!web) {
        return std::unexpected(web.error());
    }
    if (!steam_local::steam_dir()) {
        return std::unexpected(lib::refusal("steam_not_installed"));
    }
    platform::Opener* opener = call.services().opener;
    const std::string link =
        steam_link(*action, *app_id, (*web)->endpoints.base(runtime::Endpoint::steam_store));
    // A true result from open_url means failure, and a missing opener is answered the same way.
    if (opener == nullptr || open_url(*opener, link)) {
        return std::unexpected(lib::module_failure("open_steam_game_error"));
    }
    // Placed after the successful open, so a failed launch never starts the timer. The setting is
    // read last, only for "play" in game mode.
    if (*action == SteamAction::play && is_game_mode() && wants_quit_timer(call)) {
        // The timer is optional; without one the game still starts and the program keeps running.
        if (call.services().quit_timer) {
            call.services().quit_timer(call.app());
        }
    }
    return nullptr;
}

lib::Answer open_steam_store_page(lib::Invocation& call) {
    const auto app_id = call.u32("appId");
    if (!app_id) {
        return std::unexpected(app_id.error());
    }
    const auto web = lib::steam_web(call);
    if (!web) {
        return std::unexpected(web.error());
    }
    // Unlike open_steam_game, a missing Steam is no error here: it only switches the link to the
    // web page.
    const bool installed = steam_local::steam_dir().has_value();
    const std::string link =
        store_page_link(*app_id, installed, (*web)->endpoints.base(runtime::Endpoint::steam_store));
    platform::Opener* opener = call.services().opener;
    if (opener == nullptr || open_url(*opener, link)) {
        return std::unexpected(lib::module_failure("open_steam_store_page_error"));
    }
    return nullptr;
}

}  // namespace commands
