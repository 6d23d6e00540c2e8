// The real command table against the full list of the page's commands (mode and recorded module texts),
// and the shell rows answered through the real dispatcher.
#include "lib/command_table.h"

#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "lib/dispatcher.h"
#include "support/fake_app.h"
#include "support/io_thread.h"

namespace {

// Turns a text list of commands into names, modes and allowed module texts, and holds the real
// command table to it. The list's own totals are checked first, then each row of the table is
// looked up in it. The table may lack commands that the list has, apart from four shell commands
// that must be present, but a row unknown to the list fails. The last test sends `ping` and some
// near misses through a real dispatcher built on the same table.
struct Expected {
    std::string name;
    lib::Mode mode;
    std::set<std::string> modules;  // the texts a row may carry; empty for a row that never records
};

// name, mode, module texts ("-" for none; "a|b" where the command records under several).
constexpr std::string_view all_commands = R"(
ping sync -
auth_get_current_user sync auth
friend_remove sync group
open_steam_friend_game sync commands
group_members_list sync group
account_sign_out sync -
open_external sync commands
session_get sync -
tray_playing_set sync -
settings_get sync settings_store
settings_set sync settings_store
theme_background_set_custom sync settings_store|background_store
theme_background_clear sync settings_store|background_store
theme_background_path sync settings_store|background_store
error_log_reveal sync error_log
store_tags_get async metadata
battlenet_running_get async -
steam_running_app_get async -
library_get async library
installed_games_get async -
app_metadata_get sync metadata
app_metadata_refresh async metadata
app_price_refresh async metadata
store_about_get async metadata
open_steam_game sync commands
battlenet_games_get async -
games_first_seen_get sync library
open_battlenet_game sync battlenet
steam_direct_status async -
steam_direct_set sync settings_store|steam_cdp
steam_restart async steam_cdp
steam_downloads_get async steam_cdp
steam_update_start async steam_cdp
steam_update_pause async steam_cdp
open_steam_store_page sync commands
account_status async -
api_key_status async -
api_key_set async -
api_key_clear async auth
account_sign_in_start async account
account_sign_in_poll async account
account_refresh async -
auth_sign_in_start async auth
auth_sign_out sync auth
play_sync_run async play_sync
machines_list async play_sync
speed_test_run async speed_test
speed_test_latest sync speed_test
friends_list async group
friends_playing_get async friends_playing
friends_playing_presence async friends_playing
friend_add async group
group_playing_get async group
group_shared_games async group
polls_list async polls
poll_get async polls
poll_create async polls
poll_suggest async polls
poll_ballot async polls
poll_report async polls
poll_close async polls
store_search async polls
download_estimate_get async downloads
installation_sizes_submit async crowdsource
installation_sizes_opt_out sync crowdsource
installation_sizes_status sync crowdsource
remote_status async -
remote_set_enabled async remote
remote_pair_start async -
remote_pair_cancel sync -
remote_devices_list async -
remote_device_remove async -
remote_tvs_find async -
remote_tv_send async -
lighting_discover async -
lighting_govee_key_set async -
lighting_auto_palette async -
lighting_wallpaper_colors async -
lighting_calibration_get sync -
lighting_calibration_set sync lighting
lighting_calibrate sync -
lighting_theme_get sync -
lighting_theme_set sync lighting
lighting_preview sync -
lighting_select sync -
lighting_status sync -
)";

// Reads three words per entry, split at any white space, so the line breaks carry no meaning. That
// is why a command without modules still needs its "-": leaving it out would shift every entry
// after it.
std::map<std::string, Expected> expected_commands() {
    std::map<std::string, Expected> out;
    std::istringstream lines{std::string(all_commands)};
    std::string name, mode, modules;
    while (lines >> name >> mode >> modules) {
        // Any mode word other than "sync" is taken as async. A misspelt "sync" would therefore
        // show up in the totals test, as 33 instead of 34.
        Expected e{name, mode == "sync" ? lib::Mode::sync : lib::Mode::async, {}};
        if (modules != "-") {
            std::istringstream parts(modules);
            // Splits at the bar: "settings_store|steam_cdp" becomes two texts, and a single name
            // becomes one.
            for (std::string part; std::getline(parts, part, '|');) {
                e.modules.insert(part);
            }
        }
        // `emplace` keeps the first entry and returns false for a repeated name, so a double
        // listing is reported and not silently merged.
        EXPECT_TRUE(out.emplace(name, e).second) << "listed twice: " << name;
    }
    return out;
}

// Guards the list itself: adding or dropping a command, or changing its mode, means changing these
// numbers too. The async count is what remains, 86 - 34 = 52.
TEST(CommandTable, TheFullListHas86CommandsSplit34To52) {
    const auto all = expected_commands();
    const auto sync =
        std::count_if(all.begin(), all.end(), [](const auto& e) { return e.second.mode == lib::Mode::sync; });
    EXPECT_EQ(all.size(), 86U);
    EXPECT_EQ(sync, 34);
}

TEST(CommandTable, EveryRowMatchesItsCommandsModeAndModule) {
    const auto all = expected_commands();
    std::set<std::string_view> seen;
    for (const auto& row : lib::command_table()) {
        EXPECT_TRUE(seen.insert(row.name).second) << "duplicate row " << row.name;
        // The map is keyed by `std::string` with the default ordering, which cannot look up a
        // `string_view`, hence the conversion.
        const auto it = all.find(std::string(row.name));
        // Has to be fatal, because the checks below dereference `it`.
        ASSERT_NE(it, all.end()) << "no such command: " << row.name;
        EXPECT_EQ(row.mode(), it->second.mode) << row.name;
        // Together with the next check this demands exactly one handler per row, the one that fits
        // its mode: a sync row has `sync` set and `async` null.
        EXPECT_EQ(row.mode() == lib::Mode::sync, row.sync != nullptr) << row.name;
        EXPECT_EQ(row.mode() == lib::Mode::async, row.async != nullptr) << row.name;
        if (it->second.modules.empty()) {
            EXPECT_TRUE(row.module.empty()) << row.name << " must never record";
        } else {
            // A row carries a single module text, so where the list names several, any one of them
            // passes: `theme_background_clear` may carry "settings_store" or "background_store".
            EXPECT_TRUE(it->second.modules.contains(std::string(row.module)))
                << row.name << ": " << row.module;
        }
    }
    // The shell's own commands are always present.
    for (const auto* name : {"ping", "session_get", "open_external", "tray_playing_set"}) {
        EXPECT_TRUE(seen.contains(name)) << name;
    }
}

TEST(CommandTable, PingAndNearMissesThroughTheRealTable) {
    // The dispatcher is declared last and so destroyed first, while the app, the services and the
    // thread it was given still exist. The log comes before the services because their callback
    // holds a reference to it.
    test_support::IoThread io;
    test_support::FakeApp app;
    test_support::RecordLog log;
    lib::Services services{[&log](std::string_view c, std::string_view m) { log(c, m); }, nullptr};
    lib::Dispatcher dispatcher(lib::command_table(), app, services, io.executor());

    // Two rounds, each with a new probe: a second `ping` must be answered just like the first.
    for (int i = 0; i < 2; ++i) {
        test_support::CallProbe probe;
        EXPECT_TRUE(dispatcher.dispatch(probe.call("ping", "{}")));
        // Fatal, so that a missing reply ends the test before `replies()[0]` is read.
        ASSERT_EQ(probe.replies().size(), 1U);
        EXPECT_TRUE(probe.replies()[0].ok);
        EXPECT_EQ(probe.replies()[0].json, R"({"version":"0.6.0","name":"Lumenhaven"})");
    }
    // Names must match exactly, with no trimming and no change of letter case. `dispatch` returns
    // false for an unknown name, yet the caller still gets one reply, the error text as a JSON
    // string.
    for (const std::string name : {"Ping", "ping ", "pin", " ping", "PING"}) {
        test_support::CallProbe probe;
        EXPECT_FALSE(dispatcher.dispatch(probe.call(name, "{}")));
        ASSERT_EQ(probe.replies().size(), 1U);
        EXPECT_EQ(probe.replies()[0].json, nlohmann::json("Command " + name + " not found").dump());
    }
    // Neither a good `ping` nor an unknown name leaves a record.
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
