/*
 * Opens a game in one of two ways after checking its uid. Play hands a link to the system opener;
 * details finds the launcher through product.db and starts it as a detached process. Failures come
 * back as an Error: a launcher that cannot be found differs from one that cannot be started.
 */
#include "battlenet/launch.h"

#include <algorithm>
#include <optional>

#include "battlenet/product_db.h"
#include "platform/process.h"
#include "runtime/async/reaper.h"
#include "runtime/command/system_open.h"

namespace battlenet {

namespace {

// The launcher's application as installed, when something exists there (links followed).
std::optional<std::filesystem::path> installed_launcher(const platform::BattlenetPlaces& places) {
    if (!places.agent_dir) {
        return std::nullopt;
    }
    const auto installs = read_product_db(*places.agent_dir);
    // The first launcher install counts, installed or not.
    const auto it = std::find_if(installs.begin(), installs.end(),
                                 [](const ProductInstall& install) { return install.uid == "battle.net"; });
    if (it == installs.end()) {
        return std::nullopt;
    }
    auto app = platform::launcher_app(places, platform::agent_path(places, it->install_path));
    // With the error code given, exists does not throw; a path that cannot be checked counts as
    // not installed.
    std::error_code error;
    if (!std::filesystem::exists(app, error)) {
        return std::nullopt;
    }
    return app;
}

std::expected<void, Error> show_details(const Launcher& launcher, std::string_view uid) {
    const auto app = installed_launcher(launcher.places);
    if (!app) {
        return std::unexpected(Error::not_installed);
    }
    platform::process::Command command;
    command.argv = platform::launcher_argv(launcher.places, *app, uid, launcher.wine_program);
    if (!platform::process::spawn_detached(command, launcher.reaper)) {
        return std::unexpected(Error::open_error);
    }
    return {};
}

}  // namespace

bool is_valid_uid(std::string_view uid) {
    // Plain character ranges keep the answer independent of the locale, and bytes of non-ASCII
    // letters fail.
    return std::all_of(uid.begin(), uid.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    });
}

std::string play_link(std::string_view uid) {
    return "battlenet://game/" + std::string(uid);
}

std::expected<void, Error> open_game(const Launcher& launcher, std::string_view uid, GameAction action) {
    // Comes before the choice of action because the uid ends up in the link or in the launcher's
    // arguments; "a/b" gets no further than this.
    if (!is_valid_uid(uid)) {
        return std::unexpected(Error::bad_uid);
    }
    if (action == GameAction::details) {
        return show_details(launcher, uid);
    }
    // Only this path uses the stop token, as details does not wait for the process it starts.
    if (!runtime::open_with_system(launcher.opener, play_link(uid), launcher.stop)) {
        return std::unexpected(Error::open_error);
    }
    return {};
}

}  // namespace battlenet
