// The game library's commands through the real command table and dispatcher: arguments, reply shapes,
// what is recorded, the launch links and when the quit timer is armed, against the loopback Steam fake, a
// fixture Steam folder and an in-memory key store.
#include <atomic>
#include <filesystem>
#include <map>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "desktop/steam_launch.h"
#include "keychain/key_store.h"
#include "lib/command_table.h"
#include "metadata/cache.h"
#include "metadata/region.h"
#include "morvaine_api/api_key.h"
#include "platform/opener.h"
#include "platform/secret_store.h"
#include "runtime/command/dispatcher.h"
#include "runtime/text/json.h"
#include "settings/store.h"
#include "steam_api/web.h"
#include "support/curl_global.h"
#include "support/db_fixture.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_opener.h"
#include "support/fake_steam.h"
#include "support/io_thread.h"
#include "support/steam_tree.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;
using test_support::FakeSteam;
using ::testing::StartsWith;

// The fake clock stands at this second for the whole fixture, which is why fetch times appear as
// 1700000000 in the expected replies.
constexpr std::int64_t kCommandsNow = 1'700'000'000;
constexpr const char* kCommandsUser = "76561198000000001";

using test_support::FakeOpener;

// Keeps secrets in a map that the fixture owns, so a test can plant a key directly while the key
// store holds this object. The service name is ignored: entries are told apart by account alone.
class MemorySecrets final : public platform::SecretStore {
  public:
    explicit MemorySecrets(std::map<std::string, std::string>& items) : items_(items) {}
    std::expected<std::optional<std::string>, platform::SecretStoreError> read(
        std::string_view, std::string_view account, std::stop_token) const override {
        // An account without an entry is a successful read of an empty optional, not an error;
        // that is how a missing key differs from a store that failed.
        const auto it = items_.find(std::string(account));
        return it == items_.end() ? std::nullopt : std::optional(it->second);
    }
    std::expected<void, platform::SecretStoreError> write(std::string_view, std::string_view account,
                                                          std::string_view secret,
                                                          std::stop_token) const override {
        // The method is const, yet it may write: constness covers the reference member and not the
        // map it refers to. An existing secret for the account is overwritten.
        items_[std::string(account)] = secret;
        return {};
    }
    std::expected<void, platform::SecretStoreError> erase(std::string_view, std::string_view account,
                                                          std::stop_token) const override {
        // Erasing an account that has no entry succeeds as well.
        items_.erase(std::string(account));
        return {};
    }

  private:
    std::map<std::string, std::string>& items_;
};

// Builds the whole command path for each test: the dispatcher runs the real command rows over
// long_lived_, whose parts point at fakes. Members are built in declaration order and destroyed in
// reverse, and many hold references to earlier ones, so moving a declaration can leave a reference
// to something not yet built or already gone.
class GameCommands : public ::testing::Test {
  protected:
    GameCommands() : key_store_("com.example.lumenhaven-test", std::make_unique<MemorySecrets>(secrets_)) {
        // The desktop variable is removed so that a test starts outside game mode whatever session
        // it runs in; tests that need game mode set it themselves.
        home_.set_env("XDG_CURRENT_DESKTOP", std::nullopt);
        db_ = test_support::open_app_db(home_, clock_);
        // The body runs after the dispatcher and the io thread exist, so the database joins the
        // app's states last. Tests must not dispatch before this point, and none can, since calls
        // begin in the test bodies.
        app_.states().manage(db_);
    }

    test_support::CallProbe::Reply call(const std::string& name, const std::string& args = "{}") {
        return test_support::call_and_wait(dispatcher_, name, args);
    }
    // The reply's JSON text, prefixed "error: " for a rejection.
    std::string answer(const std::string& name, const std::string& args = "{}") {
        const auto reply = call(name, args);
        return reply.ok ? reply.json : "error: " + reply.json;
    }
    // Links the fixture tree in as the home's Steam folder. It is a separate step so that a test
    // can check the answers without Steam first. Call it once per test: creating the symlink again
    // would throw because the path exists.
    void install_steam() {
        const auto tree = test_support::make_steam_tree(home_.root());
        fs::create_directories(home_.home() / ".steam");
        fs::create_directory_symlink(tree.steam_dir, home_.home() / ".steam/steam");
    }
    void sign_in() { db_test::sign_in(*db_, kCommandsUser); }

    test_support::TempHome home_;
    test_support::FakeClock clock_{kCommandsNow};
    std::shared_ptr<db::Db> db_;
    FakeSteam steam_;
    // Taken from the fake server, so web_ sends its requests there, and tests read the same bases
    // when they build the links they expect.
    runtime::Endpoints endpoints_ = steam_.endpoints();
    // The HTTP client hands its results to the runtime's executor, so it must end first.
    test_support::IoThread io_;
    runtime::HttpClient http_;
    steam_api::Web web_{http_, endpoints_};
    // Declared before key_store_, because MemorySecrets keeps a reference to this map for as long
    // as the key store lives.
    std::map<std::string, std::string> secrets_;
    keychain::KeyStore key_store_;
    metadata::RegionCache region_cache_;
    // The opener, the login item and the blocking pool.
    test_support::TestObjects spares_;
    FakeOpener& opener_ = spares_.opener;
    morvaine_api::ApiKeyCache key_cache_{key_store_, spares_.runtime};
    // Atomic because the callback that raises it can run on another thread than the test that
    // reads it.
    std::atomic<int> quit_timers_{0};
    test_support::RecordLog log_;
    test_support::FakeApp app_;
    // The initialisers are positional and must follow the field order of LongLived. The quit
    // callback only counts, so a test can see that a timer would start without the process ending.
    const lib::LongLived long_lived_{[this](std::string_view c, std::string_view m) { log_(c, m); },
                                     {},
                                     opener_,
                                     spares_.autostart,
                                     spares_.runtime,
                                     web_,
                                     key_store_,
                                     key_cache_,
                                     region_cache_,
                                     spares_.features,
                                     spares_.nonces,
                                     [this] { ++quit_timers_; },
                                     spares_.reaper,
                                     spares_.tasks,
                                     spares_.notifications};
    runtime::Dispatcher dispatcher_{lib::command_rows(long_lived_), app_, long_lived_.record, io_.executor()};
    // Declared last, so the thread starts once everything it serves is built, and this handle is
    // the first member to be destroyed.
    test_support::IoThread::Running running_ = io_.start({spares_.reach(), http_});
};

TEST_F(GameCommands, InstalledGamesAndRunningApp) {
    // Without a Steam folder the answer is an empty list and not an error, and the check at the
    // end of the test shows that nothing is recorded for it either.
    EXPECT_EQ(answer("installed_games_get"), "[]");
    install_steam();
    const auto games = runtime::json::parse(call("installed_games_get").json);
    ASSERT_TRUE(games && games->is_array());
    EXPECT_EQ(games->size(), 10U);
    EXPECT_EQ((*games)[0]["name"], "");  // a manifest without a name sorts first
    EXPECT_EQ(answer("steam_running_app_get"), "null");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(GameCommands, LibraryGet) {
    // A missing key and a value of the wrong type are both rejected while the arguments are read.
    // Such rejections are not recorded, so the log is still empty after the two calls.
    EXPECT_EQ(answer("library_get"),
              "error: \"invalid args `forceRefresh` for command `library_get`: command library_get missing "
              "required key forceRefresh\"");
    EXPECT_THAT(answer("library_get", R"({"forceRefresh":"true"})"),
                StartsWith("error: \"invalid args `forceRefresh` for command `library_get`: invalid type"));
    EXPECT_TRUE(log_.lines().empty());

    // The next calls remove one obstacle at a time and so fix the order of the checks: signed in
    // first, then the key, then the request to Steam.
    EXPECT_EQ(answer("library_get", R"({"forceRefresh":false})"), "error: \"not_signed_in\"");
    sign_in();
    EXPECT_EQ(answer("library_get", R"({"forceRefresh":false})"), "error: \"no_api_key\"");
    // As api_key_set stores it: in the key store and in the process's cache.
    secrets_["steam-api-key"] = "K3Y";
    morvaine_api::set_cached_api_key(key_cache_, runtime::Secret("K3Y"));
    // No library has been cached yet, so the failed request has nothing to fall back on and its
    // error reaches the caller.
    steam_.reply(FakeSteam::kOwnedGames, 500, "");
    EXPECT_EQ(answer("library_get", R"({"forceRefresh":false})"), "error: \"steam_error\"");
    // Exactly one entry per failed call, in call order, with the bare code and the module; the two
    // argument errors are absent.
    EXPECT_EQ(log_.lines(),
              (std::vector<std::pair<std::string, std::string>>{
                  {"not_signed_in", "library"}, {"no_api_key", "library"}, {"steam_error", "library"}}));

    steam_.reply(FakeSteam::kOwnedGames, 200,
                 R"({"response":{"game_count":2,"games":[{"appid":620,"name":"b","img_icon_url":"h"},)"
                 R"({"appid":10,"name":"A","rtime_last_played":5}]}})");
    // The games keep the order of Steam's reply, 620 before 10, though neither id nor name sorts
    // that way. The icon value "h" becomes a full address ending in 620/h.jpg, a missing icon or
    // last-played time becomes null, and missing playtimes become 0.
    EXPECT_EQ(
        answer("library_get", R"({"forceRefresh":true})"),
        R"({"games":[{"app_id":620,"name":"b","playtime_minutes":0,"icon_url":")" + steam_.server().url() +
            R"(/steamcommunity/public/images/apps/620/h.jpg","fetched_at":1700000000,"last_played":null,)"
            R"("playtime_2weeks":0},{"app_id":10,"name":"A","playtime_minutes":0,"icon_url":null,)"
            R"("fetched_at":1700000000,"last_played":5,"playtime_2weeks":0}],"fetched_at":1700000000,)"
            R"("source":"fresh"})");
    // The last request is the one to inspect, because the call that got status 500 had already
    // sent one.
    EXPECT_EQ(steam_.requests(FakeSteam::kOwnedGames).back().param("key"), "K3Y");
    // The first library seeds every game with 0.
    EXPECT_EQ(answer("games_first_seen_get"),
              R"([{"app_id":10,"first_seen":0},{"app_id":620,"first_seen":0}])");
    // The key never reaches the error log.
    for (const auto& [code, module] : log_.lines()) {
        EXPECT_EQ(code.find("K3Y"), std::string::npos);
    }
}

TEST_F(GameCommands, FirstSeenDatabaseFailureIsRecorded) {
    // Removing the table makes the query itself fail, which must surface as db_error and be
    // recorded once.
    db_test::exec(*db_, "DROP TABLE game_first_seen");
    EXPECT_EQ(answer("games_first_seen_get"), "error: \"db_error\"");
    EXPECT_EQ(log_.lines(), (std::vector<std::pair<std::string, std::string>>{{"db_error", "library"}}));
}

TEST_F(GameCommands, OpenSteamGameLinks) {
    const std::string store = endpoints_.base(runtime::Endpoint::steam_store);
    // With no Steam folder the call is rejected before the opener is reached. It counts as an
    // expected answer: the log is still empty when it is checked further down.
    EXPECT_EQ(answer("open_steam_game", R"({"appId":440,"action":"play"})"),
              "error: \"steam_not_installed\"");
    EXPECT_TRUE(opener_.opened.empty());
    install_steam();
    // Two links differ from the plain pattern: downloads carries no app id although one is passed,
    // and news wraps a store page address, built here from the fake's base.
    const std::pair<const char*, std::string> cases[] = {
        {"details", "steam://nav/games/details/440"},
        {"play", "steam://rungameid/440"},
        {"install", "steam://install/440"},
        {"downloads", "steam://open/downloads"},
        {"news", "steam://openurl/" + store + "/news/app/440"},
        {"controller", "steam://controllerconfig/440"},
        {"uninstall", "steam://uninstall/440"},
    };
    for (const auto& [action, link] : cases) {
        // Cleared for each action, so comparing the whole list also proves that exactly one link
        // was opened.
        opener_.opened.clear();
        EXPECT_EQ(answer("open_steam_game", std::string(R"({"appId":440,"action":")") + action + "\"}"),
                  "null");
        EXPECT_EQ(opener_.opened, std::vector<std::string>{link}) << action;
    }
    // In game mode a steam:// link still goes out unchanged.
    home_.set_env("XDG_CURRENT_DESKTOP", "gamescope");
    opener_.opened.clear();
    EXPECT_EQ(answer("open_steam_game", R"({"appId":10,"action":"news"})"), "null");
    EXPECT_EQ(opener_.opened, std::vector<std::string>{"steam://openurl/" + store + "/news/app/10"});
    EXPECT_TRUE(log_.lines().empty());

    // Steam is present and the arguments are valid, so the opener's failure is the only cause
    // left. Unlike the missing Steam folder, it is recorded, under "commands".
    opener_.fail = true;
    EXPECT_EQ(answer("open_steam_game", R"({"appId":440,"action":"details"})"),
              "error: \"open_steam_game_error\"");
    EXPECT_EQ(log_.lines(),
              (std::vector<std::pair<std::string, std::string>>{{"open_steam_game_error", "commands"}}));
}

TEST_F(GameCommands, OpenSteamGameArguments) {
    install_steam();
    // Action names are matched by exact case, so "Play" is unknown, and the message lists the
    // accepted names in a fixed order.
    EXPECT_EQ(
        answer("open_steam_game", R"({"appId":440,"action":"Play"})"),
        "error: \"invalid args `action` for command `open_steam_game`: unknown variant `Play`, expected one "
        "of `details`, `play`, `install`, `downloads`, `news`, `controller`, `uninstall`\"");
    // appId is read before action.
    EXPECT_THAT(answer("open_steam_game", R"({"appId":-1,"action":"launch"})"),
                StartsWith("error: \"invalid args `appId` for command `open_steam_game`"));
    EXPECT_TRUE(opener_.opened.empty());
    EXPECT_TRUE(log_.lines().empty());
}

// Runs one call per combination of desktop, stored setting, action and opener result. A timer
// starts only for a play that was opened in game mode, unless the setting is "0"; a setting that
// is absent or cannot be read counts as on. "GameScope" shows that the desktop's name is matched
// without regard to case.
TEST_F(GameCommands, QuitTimerMatrix) {
    install_steam();
    struct Case {
        const char* what;
        std::optional<std::string> desktop;
        std::optional<std::string> setting;  // none: never stored
        // Hides the settings table during the call, so that reading the setting fails instead of
        // finding no row.
        bool break_settings;
        const char* action;
        bool opener_fails;
        int timers;
    };
    const Case cases[] = {
        {"outside game mode", std::nullopt, "1", false, "play", false, 0},
        {"game mode, setting absent", "gamescope", std::nullopt, false, "play", false, 1},
        {"game mode, setting on", "GameScope", "1", false, "play", false, 1},
        {"game mode, setting off", "gamescope", "0", false, "play", false, 0},
        {"game mode, unreadable setting", "gamescope", std::nullopt, true, "play", false, 1},
        {"game mode, not play", "gamescope", "1", false, "details", false, 0},
        {"game mode, opener fails", "gamescope", "1", false, "play", true, 0},
    };
    for (const auto& c : cases) {
        home_.set_env("XDG_CURRENT_DESKTOP", c.desktop);
        // Clears away any table left under the spare name, since the rename below fails if that
        // name is taken.
        db_test::exec(*db_, "DROP TABLE IF EXISTS settings_moved");
        // Each case starts with the setting absent. This also removes the row of the case before,
        // which the insert below could otherwise collide with.
        db_test::exec(*db_, "DELETE FROM settings WHERE key = 'game_mode_quit_on_play'");
        if (c.setting) {
            db_test::exec(
                *db_, "INSERT INTO settings (key, value, updated_at) VALUES ('game_mode_quit_on_play', '" +
                          *c.setting + "', 1)");
        }
        // Comes after the delete and the insert, because both need the table under its real name.
        if (c.break_settings) {
            db_test::exec(*db_, "ALTER TABLE settings RENAME TO settings_moved");
        }
        opener_.fail = c.opener_fails;
        quit_timers_ = 0;
        // The reply is left unchecked because one case is meant to be rejected; only the timer
        // count matters here.
        call("open_steam_game", std::string(R"({"appId":440,"action":")") + c.action + "\"}");
        EXPECT_EQ(quit_timers_.load(), c.timers) << c.what;
        if (c.break_settings) {
            // The name is restored before the next round, whose delete would otherwise fail for
            // want of the table.
            db_test::exec(*db_, "ALTER TABLE settings_moved RENAME TO settings");
        }
    }
    // Two plays start two timers.
    home_.set_env("XDG_CURRENT_DESKTOP", "gamescope");
    opener_.fail = false;
    quit_timers_ = 0;
    // The count of 2 afterwards shows that a second play is neither merged with the first nor
    // refused while its timer is pending.
    call("open_steam_game", R"({"appId":440,"action":"play"})");
    call("open_steam_game", R"({"appId":440,"action":"play"})");
    EXPECT_EQ(quit_timers_.load(), 2);
}

TEST_F(GameCommands, OpenSteamStorePage) {
    const std::string store = endpoints_.base(runtime::Endpoint::steam_store);
    // Three calls with the same arguments meet three situations: a plain desktop without Steam
    // gets the web address, game mode without Steam gets an openurl_external link, and an
    // installed Steam gets its own store link. The desktop still says game mode in the third call,
    // so the installed client takes precedence.
    EXPECT_EQ(answer("open_steam_store_page", R"({"appId":440})"), "null");
    home_.set_env("XDG_CURRENT_DESKTOP", "gamescope");
    EXPECT_EQ(answer("open_steam_store_page", R"({"appId":440})"), "null");
    install_steam();
    EXPECT_EQ(answer("open_steam_store_page", R"({"appId":440})"), "null");
    // The opener's list is not cleared between the calls, so it holds all three links in call
    // order.
    EXPECT_EQ(opener_.opened,
              (std::vector<std::string>{store + "/app/440", "steam://openurl_external/" + store + "/app/440",
                                        "steam://store/440"}));
    opener_.fail = true;
    EXPECT_EQ(answer("open_steam_store_page", R"({"appId":440})"), "error: \"open_steam_store_page_error\"");
    EXPECT_EQ(
        log_.lines(),
        (std::vector<std::pair<std::string, std::string>>{{"open_steam_store_page_error", "commands"}}));
}

TEST_F(GameCommands, MetadataGetAndRefresh) {
    EXPECT_EQ(answer("app_metadata_get", R"({"appIds":[]})"), R"({"entries":[],"needs_fetch":[]})");
    metadata::AppMetadata fresh;
    fresh.app_id = 5;
    // This is 2592000 seconds, or thirty days, less one. The row is still fresh at that age: app 5
    // is answered below without being listed under needs_fetch. The subtraction gives the
    // 1697408001 in the reply.
    fresh.fetched_at = kCommandsNow - 2591999;
    ASSERT_TRUE(metadata::upsert_rows(*db_, std::span(&fresh, 1)));
    // Duplicates in the request are kept: 10 is asked for twice and has no row, so it appears
    // twice in needs_fetch.
    EXPECT_EQ(answer("app_metadata_get", R"({"appIds":[10,5,10]})"),
              R"({"entries":[{"app_id":5,"is_multiplayer":null,"category_ids":null,"fetched_at":1697408001,)"
              R"("price_cents":null,"price_currency":null,"discount_percent":null,"price_fetched_at":null,)"
              R"("cover_url":null,"header_url":null,"tag_ids":null,"hero_url":null,"price_region":null}],)"
              R"("needs_fetch":[10,10]})");
    EXPECT_THAT(answer("app_metadata_get", R"({"appIds":[1.5]})"),
                StartsWith("error: \"invalid args `appIds` for command `app_metadata_get`"));

    // The fake's catalogue knows app 10 and not 11, so one refresh covers both a found and an
    // unknown app.
    steam_.store_catalogue(
        {{10, R"({"appid":10,"categories":{"feature_categoryids":[2,1]},"tagids":[19]})"}});
    const auto refreshed = answer("app_metadata_refresh", R"({"appIds":[10,11]})");
    // App 11 is listed as failed and still gets an entry, with null fields and the current fetch
    // time. For app 10 the categories [2,1] come back sorted, and both id lists are JSON text
    // inside a string, not arrays.
    EXPECT_EQ(refreshed,
              R"({"entries":[{"app_id":11,"is_multiplayer":null,"category_ids":null,"fetched_at":1700000000,)"
              R"("price_cents":null,"price_currency":null,"discount_percent":null,"price_fetched_at":null,)"
              R"("cover_url":null,"header_url":null,"tag_ids":null,"hero_url":null,"price_region":null},)"
              R"({"app_id":10,"is_multiplayer":true,"category_ids":"[1,2]","fetched_at":1700000000,)"
              R"("price_cents":null,"price_currency":null,"discount_percent":null,"price_fetched_at":null,)"
              R"("cover_url":null,"header_url":null,"tag_ids":"[19]","hero_url":null,"price_region":null}],)"
              R"("failed":[11]})");
    EXPECT_TRUE(log_.lines().empty());

    // Both commands need this table, so each fails with db_error and each adds its own entry to
    // the log.
    db_test::exec(*db_, "DROP TABLE app_metadata");
    EXPECT_EQ(answer("app_metadata_get", R"({"appIds":[1]})"), "error: \"db_error\"");
    EXPECT_EQ(answer("app_metadata_refresh", R"({"appIds":[1]})"), "error: \"db_error\"");
    EXPECT_EQ(log_.lines(), (std::vector<std::pair<std::string, std::string>>{{"db_error", "metadata"},
                                                                              {"db_error", "metadata"}}));
}

TEST_F(GameCommands, PriceRefreshAnswersARowEvenWhenNothingIsKnown) {
    // The stored region decides both the country sent to Steam and the currency answered, so EUR
    // appears below although the request fails and no price is known.
    ASSERT_TRUE(settings::set(*db_, "store_region", "DE", kCommandsNow));
    steam_.reply(FakeSteam::kStoreItems, 500, "");
    EXPECT_EQ(
        answer("app_price_refresh", R"({"appId":42})"),
        R"({"app_id":42,"is_multiplayer":null,"category_ids":null,"fetched_at":0,"price_cents":null,)"
        R"("price_currency":"EUR","discount_percent":null,"price_fetched_at":1700000000,"cover_url":null,)"
        R"("header_url":null,"tag_ids":null,"hero_url":null,"price_region":"DE"})");
    // The row in the answer exists only in the reply: its fetched_at is 0, and a failed price
    // request for an unknown app stores nothing.
    EXPECT_EQ(db_test::rows(*db_, "SELECT COUNT(*) FROM app_metadata"), (db_test::Rows{{"0"}}));
    const auto request = steam_.requests(FakeSteam::kStoreItems).at(0);
    EXPECT_NE(request.param("input_json").find(R"("country_code":"DE")"), std::string::npos);

    steam_.reply(
        FakeSteam::kStoreItems, 200,
        R"({"response":{"store_items":[{"appid":42,"best_purchase_option":{"final_price_in_cents":1999}}]}})");
    const auto priced = runtime::json::parse(call("app_price_refresh", R"({"appId":42})").json);
    ASSERT_TRUE(priced);
    // A price without a discount field is answered with a discount of 0, while the earlier answer
    // without a price had null there.
    EXPECT_EQ((*priced)["price_cents"], 1999);
    EXPECT_EQ((*priced)["discount_percent"], 0);
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(GameCommands, StoreAbout) {
    steam_.reply(
        FakeSteam::kStoreItems, 200,
        R"({"response":{"store_items":[{"appid":440,"basic_info":{"short_description":"  Fish &amp; Chips  ",)"
        R"("developers":[{"name":"Valve &amp; Co"}]}}]}})");
    // The description is trimmed and its entity decoded, developer names are decoded too, and the
    // missing publishers become an empty list.
    EXPECT_EQ(answer("store_about_get", R"({"appId":440})"),
              R"({"description":"Fish & Chips","developers":["Valve & Co"],"publishers":[]})");
    // The fake still replies with app 440 alone. An app that the reply does not contain is
    // answered with null, which is not an error and is not recorded.
    EXPECT_EQ(answer("store_about_get", R"({"appId":441})"), "null");
    // The first request is checked as exact text, so a change in key order shows as well. This
    // test stores no region, and US is sent.
    const auto request = steam_.requests(FakeSteam::kStoreItems).at(0);
    EXPECT_EQ(request.param("input_json"),
              R"({"context":{"country_code":"US","language":"english","steam_realm":1},)"
              R"("data_request":{"include_basic_info":true},"ids":[{"appid":440}]})");
    EXPECT_TRUE(log_.lines().empty());

    steam_.reply(FakeSteam::kStoreItems, 503, "");
    // App 440 was answered a moment ago, yet this call fails: the earlier answer is not reused. A
    // bad status is steam_error, while the cut-off body in the next step is network_error.
    EXPECT_EQ(answer("store_about_get", R"({"appId":440})"), "error: \"steam_error\"");
    steam_.reply(FakeSteam::kStoreItems, 200, "{\"response\":");
    EXPECT_EQ(answer("store_about_get", R"({"appId":440})"), "error: \"network_error\"");
    EXPECT_EQ(log_.lines(), (std::vector<std::pair<std::string, std::string>>{
                                {"steam_error", "metadata"}, {"network_error", "metadata"}}));
}

TEST_F(GameCommands, StoreTags) {
    steam_.reply(FakeSteam::kTagList, 200, R"({"response":{"tags":[{"tagid":19,"name":"Action"}]}})");
    EXPECT_EQ(answer("store_tags_get"), R"([{"tagid":19,"name":"Action"}])");
    // Empties the settings before the 404, so that nothing kept there can answer in place of the
    // failed request.
    db_test::exec(*db_, "DELETE FROM settings");
    steam_.reply(FakeSteam::kTagList, 404, "");
    EXPECT_EQ(answer("store_tags_get"), "error: \"steam_error\"");
    EXPECT_EQ(log_.lines(), (std::vector<std::pair<std::string, std::string>>{{"steam_error", "metadata"}}));
}

}  // namespace
