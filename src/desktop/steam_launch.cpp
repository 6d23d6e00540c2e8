/*
 * Turns a game id and an action into a link and has the system open it. Both commands read their
 * arguments first, build the link with a pure helper, then await the opener and map its failure to
 * their own error code. Launching a game needs a Steam folder, while the store page falls back to
 * the web without one. A successful "play" may also start the quit timer.
 */
#include "desktop/steam_launch.h"

#include "runtime/command/invocation.h"
#include "runtime/command/system_open.h"
#include "runtime/http/endpoints.h"
#include "settings/store.h"
#include "steam_local/steam_dir.h"

namespace desktop {
namespace {

std::string with_id(std::string_view prefix, std::uint32_t app_id) {
    return std::string(prefix) + std::to_string(app_id);
}

// The quit timer runs only for "play" in game mode, and unless the user turned it off; an unreadable
// setting counts as on.
bool wants_quit_timer(runtime::Invocation& call) {
    const auto db = call.app().states().get<db::Db>();
    // Without a database the setting cannot be read, so the timer stays on.
    if (db == nullptr) {
        return true;
    }
    return settings::get_bool_or_default(*db, "game_mode_quit_on_play");
}

}  // namespace

// The id is appended in decimal, so play with 620 ends in "rungameid/620". "downloads" ignores the
// id, and "news" wraps a web address built from store_base in a client link.
std::string steam_link(SteamAction action, std::uint32_t app_id, std::string_view store_base) {
    switch (action) {
        case SteamAction::details:
            return with_id("steam://nav/games/details/", app_id);
        case SteamAction::play:
            return with_id("steam://rungameid/", app_id);
        case SteamAction::install:
            return with_id("steam://install/", app_id);
        case SteamAction::downloads:
            return "steam://open/downloads";
        case SteamAction::news:
            return with_id("steam://openurl/" + std::string(store_base) + "/news/app/", app_id);
        case SteamAction::controller:
            return with_id("steam://controllerconfig/", app_id);
        case SteamAction::uninstall:
            return with_id("steam://uninstall/", app_id);
    }
    // Reached only by a value outside the enumerators; names read through kSteamActionNames cannot
    // produce one.
    return {};
}

std::string store_page_link(std::uint32_t app_id, bool steam_installed, std::string_view store_base) {
    if (steam_installed) {
        return with_id("steam://store/", app_id);
    }
    return with_id(std::string(store_base) + "/app/", app_id);
}

boost::asio::awaitable<runtime::Answer> open_steam_game(Deps deps, runtime::Invocation call) {
    const auto app_id = call.u32("appId");
    if (!app_id) {
        co_return std::unexpected(app_id.error());
    }
    const auto action = call.enumeration<SteamAction>("action", kSteamActionNames);
    if (!action) {
        co_return std::unexpected(action.error());
    }
    // Checked before the opener runs, so a missing client gets its own refusal instead of a
    // general open failure.
    if (!steam_local::steam_dir()) {
        co_return std::unexpected(runtime::refusal("steam_not_installed"));
    }
    std::string link = steam_link(*action, *app_id, deps.endpoints.base(runtime::Endpoint::steam_store));
    const auto opened = co_await runtime::open_url_off_thread(deps.runtime, deps.opener, std::move(link));
    if (!opened) {
        co_return std::unexpected(runtime::module_failure("open_steam_game_error"));
    }
    // Tested only after the opener succeeded: a failed launch must not end the program. The
    // setting is read last, and only for "play" in game mode.
    if (*action == SteamAction::play && runtime::is_game_mode() && wants_quit_timer(call)) {
        deps.start_quit_timer();
    }
    co_return nullptr;
}

boost::asio::awaitable<runtime::Answer> open_steam_store_page(Deps deps, runtime::Invocation call) {
    const auto app_id = call.u32("appId");
    if (!app_id) {
        co_return std::unexpected(app_id.error());
    }
    // A missing Steam folder is no error here; it only selects the web form of the link.
    const bool installed = steam_local::steam_dir().has_value();
    std::string link =
        store_page_link(*app_id, installed, deps.endpoints.base(runtime::Endpoint::steam_store));
    const auto opened = co_await runtime::open_url_off_thread(deps.runtime, deps.opener, std::move(link));
    if (!opened) {
        co_return std::unexpected(runtime::module_failure("open_steam_store_page_error"));
    }
    co_return nullptr;
}

}  // namespace desktop
