// The page's command manifest (ui/src/platform/commands.json) against the real command table: the page
// types its calls and its test bridge checks arguments from the manifest, so a drift between the two shows
// up here rather than as a refusal in the running program.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "db/db.h"
#include "lib/command_table.h"
#include "lib/dispatch_texts.h"
#include "lib/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/temp_home.h"

namespace {

// Commands of the manifest whose modules have not landed yet. When a row for one of them is added to the
// table, its name must leave this list, so the argument check below starts covering it.
const std::set<std::string> not_yet_in_table = {
    "friend_remove",
    "open_steam_friend_game",
    "group_members_list",
    "battlenet_running_get",
    "battlenet_games_get",
    "open_battlenet_game",
    "steam_direct_status",
    "steam_direct_set",
    "steam_restart",
    "steam_downloads_get",
    "steam_update_start",
    "steam_update_pause",
    "speed_test_run",
    "speed_test_latest",
    "friends_list",
    "friends_playing_get",
    "friends_playing_presence",
    "friend_add",
    "group_playing_get",
    "group_shared_games",
    "polls_list",
    "poll_get",
    "poll_create",
    "poll_suggest",
    "poll_ballot",
    "poll_report",
    "poll_close",
    "store_search",
    "download_estimate_get",
    "installation_sizes_submit",
    "installation_sizes_opt_out",
    "installation_sizes_status",
    "remote_status",
    "remote_set_enabled",
    "remote_pair_start",
    "remote_pair_cancel",
    "remote_devices_list",
    "remote_device_remove",
    "remote_tvs_find",
    "remote_tv_send",
    "lighting_discover",
    "lighting_govee_key_set",
    "lighting_auto_palette",
    "lighting_wallpaper_colors",
    "lighting_calibration_get",
    "lighting_calibration_set",
    "lighting_calibrate",
    "lighting_theme_get",
    "lighting_theme_set",
    "lighting_preview",
    "lighting_select",
    "lighting_status",
};

nlohmann::ordered_json load_manifest() {
    const auto path = std::filesystem::path(__FILE__).parent_path() / "../../ui/src/platform/commands.json";
    std::ifstream in(path);
    EXPECT_TRUE(in) << path;
    return nlohmann::ordered_json::parse(in, nullptr, false);
}

// A value the reader of `type` accepts, and one it refuses with the inner message given.
struct Probe {
    nlohmann::json good;
    nlohmann::json bad;  // null when every JSON value is accepted
    std::string refusal;
};

Probe probe_for(const nlohmann::ordered_json& arg) {
    const std::string type = arg.at("type");
    if (type == "text") {
        return {"x", 5, "invalid type: integer `5`, expected a string"};
    }
    if (type == "boolean") {
        return {true, "true", "invalid type: string \"true\", expected a boolean"};
    }
    if (type == "u32") {
        return {1, -1, "invalid value: integer `-1`, expected u32"};
    }
    if (type == "u32_list") {
        return {nlohmann::json::array({1}), 7, "invalid type: integer `7`, expected a sequence"};
    }
    if (type == "enum") {
        const auto& names = arg.at("names");
        std::string listed;
        for (const auto& name : names) {
            listed += (listed.empty() ? "`" : ", `") + name.get<std::string>() + "`";
        }
        return {names.at(0), "Play", "unknown variant `Play`, expected one of " + listed};
    }
    // json, record and record_list: what the reader refuses is the subsystem's business.
    return {nlohmann::json::object(), nullptr, ""};
}

class Manifest : public ::testing::Test {
  protected:
    Manifest()
        : manifest_(load_manifest()), dispatcher_(lib::command_table(), app_, services(), io_.executor()) {
        auto db = db::open(home_.data_home() / "app");
        EXPECT_TRUE(db);
        if (db) {
            app_.states().manage(*db);
        }
        io_.start();  // asynchronous commands run on it
    }

    const lib::Services& services() {
        services_.record = [this](std::string_view c, std::string_view m) { log_(c, m); };
        return services_;
    }

    test_support::CallProbe::Reply call(const std::string& name, const nlohmann::json& args) {
        return test_support::call_and_wait(dispatcher_, name, args.dump());
    }

    nlohmann::ordered_json manifest_;
    test_support::TempHome home_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::RecordLog log_;
    lib::Services services_;
    lib::Dispatcher dispatcher_;
};

TEST_F(Manifest, ListsEveryCommandOnceWithItsMode) {
    ASSERT_TRUE(manifest_.is_object());
    EXPECT_EQ(manifest_.size(), 86U);
    std::size_t sync = 0;
    for (const auto& [name, entry] : manifest_.items()) {
        const std::string mode = entry.at("mode");
        EXPECT_TRUE(mode == "sync" || mode == "async") << name;
        sync += mode == "sync" ? 1 : 0;
    }
    EXPECT_EQ(sync, 34U);
    for (const auto& name : not_yet_in_table) {
        EXPECT_TRUE(manifest_.contains(name)) << "pending name not in the manifest: " << name;
    }
}

TEST_F(Manifest, TableRowsAndManifestAgreeOnNamesAndModes) {
    std::set<std::string> in_table;
    for (const auto& row : lib::command_table()) {
        const std::string name(row.name);
        in_table.insert(name);
        ASSERT_TRUE(manifest_.contains(name)) << "table row missing from the manifest: " << name;
        EXPECT_EQ(manifest_.at(name).at("mode").get<std::string>(),
                  std::string(row.mode() == lib::Mode::sync ? "sync" : "async"))
            << name;
        EXPECT_FALSE(not_yet_in_table.contains(name))
            << name << " now has a table row: remove it from not_yet_in_table";
    }
    for (const auto& [name, entry] : manifest_.items()) {
        EXPECT_TRUE(in_table.contains(name) || not_yet_in_table.contains(name))
            << name << " is neither in the table nor listed as not yet built";
    }
}

// Each argument is probed without ever sending a complete valid set, so no command body runs: a required
// key left out must be refused by name, and a value of the wrong type must be refused with the reader's
// message for the manifest's type. Keys are given in the manifest's order, which is the reading order.
TEST_F(Manifest, ArgumentKeysAndTypesMatchTheTableRows) {
    for (const auto& row : lib::command_table()) {
        const std::string name(row.name);
        if (!manifest_.contains(name)) {
            continue;  // reported by the test above
        }
        // Managed states are read before the arguments; this fixture manages only the database, so a
        // command that needs another state cannot have its arguments probed here.
        bool state_missing = false;
        const auto refused_with = [&](const nlohmann::json& args, const std::string& text) {
            const auto reply = call(name, args);
            if (reply.json.starts_with("\"state not managed")) {
                std::cout << "[ NOTE     ] " << name << ": arguments not probed, " << reply.json << "\n";
                state_missing = true;
                return;
            }
            EXPECT_FALSE(reply.ok) << name;
            EXPECT_EQ(reply.json, nlohmann::json(text).dump()) << name << " with " << args.dump();
        };
        nlohmann::json sent = nlohmann::json::object();
        for (const auto& arg : manifest_.at(name).at("args")) {
            const std::string key = arg.at("key");
            const Probe probe = probe_for(arg);
            if (!arg.value("optional", false)) {
                refused_with(
                    sent, lib::texts::invalid_args(name, key, lib::texts::missing_required_key(name, key)));
            }
            if (!state_missing && !probe.bad.is_null()) {
                nlohmann::json wrong = sent;
                wrong[key] = probe.bad;
                refused_with(wrong, lib::texts::invalid_args(name, key, probe.refusal));
            }
            if (state_missing) {
                break;
            }
            sent[key] = probe.good;
        }
    }
    EXPECT_TRUE(log_.lines().empty()) << "argument refusals are never recorded";
}

}  // namespace
