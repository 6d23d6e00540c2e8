/*
 * Builds the page's command list by asking each module in turn for its rows and joining them into
 * one vector. Modules that need services get a deps record made here from the long-lived objects;
 * remote and remote::tv take none. Rows keep the order of the calls below, and a name that two
 * modules share is not noticed at this point.
 */
#include "lib/command_table.h"

#include <iterator>

#include "lib/module_deps.h"
#include "remote/commands.h"
#include "remote/tv/tvs.h"
#include "steam_local/commands.h"

namespace lib {

std::vector<runtime::CommandRow> command_rows(const LongLived& objects) {
    std::vector<runtime::CommandRow> rows;
    // Takes the vector by value, so its rows can be moved into the result rather than copied.
    const auto add = [&rows](std::vector<runtime::CommandRow> more) {
        rows.insert(rows.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    };
    add(desktop::commands(desktop_deps(objects)));
    add(settings::commands(settings_deps(objects)));
    add(backgrounds::commands(backgrounds_deps(objects)));
    add(account::commands(account_deps(objects)));
    add(steam_local::commands(steam_local_deps(objects)));
    add(library::commands(library_deps(objects)));
    add(metadata::commands(metadata_deps(objects)));
    add(auth::commands(auth_deps(objects)));
    add(play_sync::commands(play_sync_deps(objects)));
    add(battlenet::commands(battlenet_deps(objects)));
    add(steam_cdp::commands(steam_cdp_deps(objects)));
    add(group::commands(group_deps(objects)));
    add(friends_playing::commands(friends_playing_deps(objects)));
    add(polls::commands(polls_deps(objects)));
    add(speed_test::commands(speed_test_deps(objects)));
    add(crowdsource::commands(crowdsource_deps(objects)));
    add(downloads::commands(downloads_deps(objects)));
    add(remote::commands());
    add(lighting::commands(lighting_deps(objects)));
    add(remote::tv::commands());
    add(gamepads::commands(gamepads_deps(objects)));
    return rows;
}

}  // namespace lib
