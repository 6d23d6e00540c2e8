// Start-up's accounts steps: the stored Steam Web API key written back and cached, the cached account's
// features published without an event, and where these steps stand relative to showing the window.
#include <algorithm>
#include <array>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "account/account.h"
#include "account/features.h"
#include "db/db.h"
#include "lib/setup.h"
#include "morvaine_api/api_key.h"
#include "runtime/command/managed_state.h"
#include "settings/store.h"
#include "support/accounts_world.h"
#include "support/fake_secret_store.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

const std::vector<std::string> kArgs = {"lumenhaven"};
using accounts_test::kKeyAccount;
using accounts_test::kTokenAccount;

// An application that notes, when the window is shown, which managed states exist (the database, the
// pending sign-in) and runs the test's own look at that moment.
class WatchingApp final : public runtime::AppHandle {
  public:
    // Any thread: the controller watch that setup starts tells its first listing from a thread of its own.
    void emit(std::string_view event, std::string /*payload*/) override {
        const std::lock_guard lock(mutex_);
        events_.emplace_back(event);
    }
    // How many events named `name` came so far.
    [[nodiscard]] long emitted(std::string_view name) {
        const std::lock_guard lock(mutex_);
        return std::count(events_.begin(), events_.end(), name);
    }
    void show_main_window() override {
        ++shown;
        managed_when_shown = {states_.get<db::Db>() != nullptr,
                              states_.get<account::PendingSignIn>() != nullptr};
        if (on_show) {
            on_show();
        }
    }
    void set_tray_tooltip(std::string) override {}
    void request_exit(int) override {}
    runtime::ManagedStates& states() override { return states_; }
    [[nodiscard]] std::string identifier() const override { return "com.example.lumenhaven-test"; }

    int shown = 0;
    std::array<bool, 2> managed_when_shown{};
    std::function<void()> on_show;

  private:
    runtime::ManagedStates states_;
    std::mutex mutex_;  // guards events_
    std::vector<std::string> events_;
};

TEST(StartupAccounts, AStoredKeyIsWrittenBackOnceAndLeavesTheCacheLoaded) {
    struct Case {
        std::optional<std::string> stored;
        bool store_fails;
        int writes;
        bool cache_loaded;
    };
    const std::vector<Case> cases = {
        {"KEY", false, 1, true},
        {std::nullopt, false, 0, true},  // absence is cached too
        {"KEY", true, 0, false},         // a failed read is ignored and leaves the cache unloaded
    };
    for (const auto& c : cases) {
        test_support::TempHome home;
        test_support::StartedApp<WatchingApp> started;
        test_support::TestObjects& objects = started.objects;
        test_support::MemoryKeys& keys = objects.keys;
        if (c.stored) {
            keys.put(kKeyAccount, *c.stored);
        }
        keys.fail_reads(c.store_fails);
        ASSERT_TRUE(started.setup(kArgs));

        EXPECT_EQ(keys.writes(kKeyAccount), c.writes) << c.stored.value_or("<none>") << c.store_fails;
        EXPECT_EQ(keys.item(kKeyAccount), c.stored);
        keys.fail_reads(false);
        const int reads = keys.reads(kKeyAccount);
        const auto key = morvaine_api::api_key(objects.key_cache);
        EXPECT_EQ(keys.reads(kKeyAccount), reads + (c.cache_loaded ? 0 : 1)) << c.store_fails;
        ASSERT_TRUE(key);
        EXPECT_EQ(*key ? std::optional((*key)->reveal()) : std::nullopt, c.stored);
    }
}

TEST(StartupAccounts, PublishesTheCachedFeaturesOnlyWithATokenAndWithoutAnEvent) {
    const std::string account = R"({"steamId":"9","features":["lighting","x"]})";
    struct Case {
        bool token;
        std::optional<std::string> cached;
        std::vector<std::string> features;
    };
    const std::vector<Case> cases = {
        {true, account, {"lighting", "x"}},
        {false, account, {}},
        {true, std::nullopt, {}},
        {true, "", {}},
        {true, "not json", {}},
        {true, R"({"steamId":"9"})", {}},
    };
    for (const auto& c : cases) {
        test_support::TempHome home;
        test_support::StartedApp<WatchingApp> started;
        WatchingApp& app = started.app;
        test_support::TestObjects& objects = started.objects;
        if (c.cached) {
            const auto db = db::open(home.data_home() / app.identifier());
            ASSERT_TRUE(db);
            ASSERT_TRUE(settings::set(**db, "account_features", *c.cached, 1));
        }
        if (c.token) {
            objects.keys.put(kTokenAccount, "tok");
        }
        ASSERT_TRUE(started.setup(kArgs));

        // The refresh that start-up launches cannot reach the service here, so it changes nothing.
        EXPECT_EQ(objects.features.snapshot(), c.features) << c.token << " " << c.cached.value_or("<absent>");
        EXPECT_EQ(app.emitted(account::kChangedEvent), 0);
        EXPECT_TRUE(app.states().get<account::PendingSignIn>());
    }
}

TEST(StartupAccounts, TheWindowIsShownAfterTheKeyStepAndBeforeTheAccountStatesAreMade) {
    test_support::TempHome home;
    test_support::StartedApp<WatchingApp> started;
    WatchingApp& app = started.app;
    test_support::TestObjects& objects = started.objects;
    {
        const auto db = db::open(home.data_home() / app.identifier());
        ASSERT_TRUE(db);
        ASSERT_TRUE(settings::set(**db, "account_features", R"({"steamId":"9","features":["x"]})", 1));
    }
    objects.keys.put(kTokenAccount, "tok");
    int key_reads_when_shown = -1;
    std::vector<std::string> features_when_shown{"<not shown>"};
    app.on_show = [&] {
        key_reads_when_shown = objects.keys.reads(kKeyAccount);
        features_when_shown = objects.features.snapshot();
    };
    ASSERT_TRUE(started.setup(kArgs));
    ASSERT_EQ(app.shown, 1);
    EXPECT_EQ(app.managed_when_shown, (std::array<bool, 2>{true, false}));
    EXPECT_EQ(key_reads_when_shown, 1) << "the key is read before the window is shown";
    EXPECT_TRUE(features_when_shown.empty()) << "the features are published after it";
    EXPECT_EQ(objects.features.snapshot(), std::vector<std::string>{"x"});
}

}  // namespace
