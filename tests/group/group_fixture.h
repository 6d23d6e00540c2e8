/*
 * Sets up what the group tests share and lets them run a command by name and compare its reply as
 * text. A test prepares state through the helpers, which sign in a user, store a key or insert
 * members, and then calls answer(), which sends the command through the dispatcher and waits for
 * the reply. The commands and the helpers work on one database, so a test can read back what a
 * command stored. Each test gets its own fixture object.
 */
#pragma once
// The group and friends-playing commands through the real command table and dispatcher, against the
// loopback Steam fake, an in-memory key store and a fresh database stamped by a fake clock.

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "db/db.h"
#include "db/db_test_support.h"
#include "lib/command_table.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/dispatcher.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_steam.h"
#include "support/io_thread.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace group_test {

using Lines = std::vector<std::pair<std::string, std::string>>;

inline constexpr std::int64_t kNow = 1'700'000'000;
inline constexpr const char* kUser = "76561198000000001";
inline constexpr const char* kKey = "K3Y-SECRET";

// The n-th made-up SteamID64 (17 digits).
inline std::string steam_id(int n) {
    // With n from 0 to 99 999 999 the sum stays above kUser, so no made-up member is the signed-in
    // user.
    return std::to_string(76561198100000000LL + n);
}

class GroupCommands : public ::testing::Test {
  protected:
    // The body runs after all members are constructed, so the database is opened and handed to the
    // app last, but still before a test can send a command.
    GroupCommands() {
        home_.set_env("XDG_CURRENT_DESKTOP", std::nullopt);
        db_ = test_support::open_app_db(home_, clock_);
        app_.states().manage(db_);
    }

    // The reply's JSON text, prefixed "error: " for a rejection.
    std::string answer(const std::string& name, const std::string& args = "{}") {
        const auto reply = test_support::call_and_wait(dispatcher_, name, args);
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    void sign_in() { db_test::sign_in(*db_, kUser); }
    void store_key() { objects_.store_api_key(kKey); }
    // The values are pasted into the SQL unescaped, so a name must not hold a single quote.
    void add_member(const std::string& id, const std::string& name, std::int64_t added_at = 1) {
        db_test::exec(
            *db_, "INSERT INTO group_member (steam_id, persona_name, avatar_url, added_at) VALUES ('" + id +
                      "', '" + name + "', 'https://m/" + id + "', " + std::to_string(added_at) + ")");
    }
    void install_steam() {
        const auto tree = test_support::make_steam_tree(home_.root());
        std::filesystem::create_directories(home_.home() / ".steam");
        std::filesystem::create_directory_symlink(tree.steam_dir, home_.home() / ".steam/steam");
    }
    [[nodiscard]] int key_reads() const { return objects_.keys.reads("steam-api-key"); }
    [[nodiscard]] Lines log() const { return objects_.log.lines(); }

    // Order matters from here on: each member is built from those above it. running_ comes last
    // and is therefore destroyed first, while the objects it was started with still exist.
    test_support::TempHome home_;
    test_support::FakeClock clock_{kNow};
    std::shared_ptr<db::Db> db_;
    test_support::FakeSteam steam_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    test_support::TestObjects objects_{steam_.endpoints()};
    const lib::LongLived long_lived_ = objects_.long_lived();
    runtime::Dispatcher dispatcher_{lib::command_rows(long_lived_), app_, long_lived_.record, io_.executor()};
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

}  // namespace group_test
