// The core start-up steps against a private home folder.
#include "lib/setup.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>

#include <gtest/gtest.h>

#include "db/db.h"
#include "runtime/async/component.h"
#include "settings/commands.h"
#include "support/fake_app.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

namespace fs = std::filesystem;

// A login item kept in memory. The flag carries over from one setup to the next when both are
// given the same object, and the call list keeps the order, so a test can tell a state that was
// asked for first from one that was just set.
class FakeAutostart final : public platform::Autostart {
  public:
    std::expected<void, std::string> enable() override {
        calls.push_back("enable");
        enabled = true;
        return {};
    }
    std::expected<void, std::string> disable() override {
        calls.push_back("disable");
        enabled = false;
        return {};
    }
    std::expected<bool, std::string> is_enabled() override {
        calls.push_back("is_enabled");
        return enabled;
    }
    bool enabled = false;
    std::vector<std::string> calls;
};

// A component that notes, when it is first asked to stop (or else at its end), whether the app's managed
// states still exist: the real ones emit through the app until then.
class AppWitness final : public runtime::Component {
  public:
    // An empty type whose only use is its lifetime: the app's managed states own one, so its end
    // marks theirs.
    struct Mark {};

    // Only a weak reference is kept, since a shared one would keep the mark alive and hide the end
    // of the states. The optional belongs to the caller and must outlive this component.
    AppWitness(const std::shared_ptr<Mark>& app_state, std::optional<bool>& app_there)
        : app_state_(app_state), app_there_(app_there) {}
    // Covers a component that is destroyed without having been asked to stop.
    ~AppWitness() override { note(); }
    AppWitness(const AppWitness&) = delete;
    AppWitness& operator=(const AppWitness&) = delete;

    [[nodiscard]] std::string_view name() const override { return "witness"; }
    void start() override {}
    void stop() override { note(); }
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point /*deadline*/) override { return true; }

  private:
    // The first look wins. If stop() finds the mark alive and the destructor runs after the states
    // are gone, the result stays true.
    void note() {
        if (!app_there_) {
            app_there_ = !app_state_.expired();
        }
    }

    std::weak_ptr<Mark> app_state_;
    std::optional<bool>& app_there_;
};

std::set<std::string> columns(db::Db& db, const std::string& table) {
    std::set<std::string> out;
    const auto read = db.with([&](db::Connection& c) -> std::expected<void, db::DbError> {
        auto statement = c.prepare("SELECT name FROM pragma_table_info('" + table + "')");
        if (!statement) {
            return std::unexpected(statement.error());
        }
        while (true) {
            auto row = statement->step();
            if (!row) {
                return std::unexpected(row.error());
            }
            // A step has three outcomes: an error, a row, or false once the rows have run out,
            // which is the normal way out of this loop.
            if (!*row) {
                return {};
            }
            out.insert(statement->text(0).value_or(""));
        }
    });
    // A failed read marks the test as failed but still returns the names gathered so far.
    EXPECT_TRUE(read);
    return out;
}

// Every setup makes "logs", not only the process's first (whose error log stays the process's).
TEST(Setup, FirstStartCreatesTheDatabaseAndTheLogsThenShowsTheWindow) {
    // Declared before the app, so it is destroyed after it: the home folder outlasts everything
    // that has files open in it.
    test_support::TempHome home;
    test_support::StartedApp<> started;
    test_support::FakeApp& app = started.app;
    const std::vector<std::string> args = {"/usr/bin/lumenhaven"};
    ASSERT_TRUE(started.setup(args));

    const fs::path data = home.data_home() / app.identifier();
    EXPECT_TRUE(fs::is_regular_file(data / "lumenhaven.db"));
    EXPECT_TRUE(fs::is_directory(data / "logs"));
    EXPECT_EQ(app.show_count, 1);
    const auto db = app.states().get<db::Db>();
    ASSERT_TRUE(db);
    const auto metadata = columns(*db, "app_metadata");
    for (const auto* column : {"price_cents", "price_currency", "discount_percent", "price_fetched_at",
                               "cover_url", "header_url", "tag_ids", "hero_url", "price_region"}) {
        EXPECT_TRUE(metadata.contains(column)) << column;
    }
    const auto games = columns(*db, "game_cache");
    EXPECT_TRUE(games.contains("last_played"));
    EXPECT_TRUE(games.contains("playtime_2weeks"));

    // A second start over the same folder changes nothing and succeeds.
    test_support::StartedApp<> started_again;
    // The first app is still alive here, so both have the same database file open.
    test_support::FakeApp& again = started_again.app;
    ASSERT_TRUE(started_again.setup(args));
    ASSERT_TRUE(again.states().get<db::Db>());
    // The whole set is compared, so a column added or lost by the second start would show.
    EXPECT_EQ(columns(*again.states().get<db::Db>(), "app_metadata"), metadata);
}

TEST(Setup, ItsComponentsEndWhileTheAppStillExists) {
    test_support::TempHome home;
    // Outside the inner block because the witness may write to it as late as its own destruction,
    // when that block ends.
    std::optional<bool> app_there;
    {
        test_support::StartedApp<> started;
        ASSERT_TRUE(started.setup(std::vector<std::string>{"lumenhaven"}));
        // This local pointer is declared after the app and so goes first, leaving the app's states
        // to decide how long the mark lives.
        auto mark = std::make_shared<AppWitness::Mark>();
        ASSERT_TRUE(started.app.states().manage(mark));
        started.objects.components.add(std::make_unique<AppWitness>(mark, app_there));
        started.objects.components.start();
    }
    // Fails on false, where the states went first, and also on an empty optional, where the
    // witness never looked.
    EXPECT_EQ(app_there, std::optional(true));
}

// The argument must match exactly but may stand anywhere, even first. A prefix, a value, another
// case or a leading space makes it a different argument, and the window is shown; so does an empty
// list.
TEST(Setup, BackgroundArgumentKeepsTheWindowHidden) {
    struct Case {
        std::vector<std::string> args;
        bool shown;
    };
    const std::vector<Case> cases = {
        {{"/usr/bin/lumenhaven", "--background"}, false},
        {{"--background"}, false},
        {{"/usr/bin/lumenhaven", "--verbose", "--background"}, false},
        {{"/usr/bin/lumenhaven", "x--background"}, true},
        {{"/usr/bin/lumenhaven", "--background=1"}, true},
        {{"/usr/bin/lumenhaven", "--Background"}, true},
        {{"/usr/bin/lumenhaven", " --background"}, true},
        {{}, true},
    };
    for (const auto& c : cases) {
        test_support::TempHome home;
        test_support::StartedApp<> started;
        test_support::FakeApp& app = started.app;
        ASSERT_TRUE(started.setup(c.args));
        // back() on an empty vector is undefined, so the case without arguments gets an empty
        // label.
        EXPECT_EQ(app.show_count, c.shown ? 1 : 0) << (c.args.empty() ? "" : c.args.back());
        EXPECT_TRUE(app.states().get<db::Db>()) << "the database is managed either way";
    }
}

// Both starts share one home and one login item, so the second sees the setting and the state that
// the first left.
TEST(Setup, AppliesTheLoginItemSetting) {
    test_support::TempHome home;
    FakeAutostart autostart;
    autostart.enabled = true;
    const std::vector<std::string> args = {"lumenhaven", "--background"};

    // Missing setting: false, so a registered login item is removed.
    test_support::StartedApp<> first_start;
    test_support::FakeApp& first = first_start.app;
    ASSERT_TRUE(first_start.setup(args, {}, &autostart));
    // The state is asked for first, and the removal follows because the item was registered.
    EXPECT_EQ(autostart.calls, (std::vector<std::string>{"is_enabled", "disable"}));

    // Written through the first app's database; the second start finds it in the same file.
    ASSERT_TRUE(settings::set_checked(*first.states().get<db::Db>(), "launch_at_login", "1"));
    autostart.calls.clear();
    test_support::StartedApp<> second_start;
    ASSERT_TRUE(second_start.setup(args, {}, &autostart));
    // With the setting on, the item is registered without asking for its state first.
    EXPECT_EQ(autostart.calls, std::vector<std::string>{"enable"});
    EXPECT_TRUE(first_start.objects.log.lines().empty());
    EXPECT_TRUE(second_start.objects.log.lines().empty());
}

TEST(Setup, UnusableDataFolderIsFatal) {
    test_support::TempHome home;
    // A file where the data folder's parent should be.
    test_support::write_file(home.root() / "blocked", "not a folder");
    home.set_env("XDG_DATA_HOME", (home.root() / "blocked").string());
    test_support::StartedApp<> started;
    test_support::FakeApp& app = started.app;
    const auto result = started.setup(std::vector<std::string>{"lumenhaven"});
    // Must end the test here, because reading error() from a result that holds a value is
    // undefined.
    ASSERT_FALSE(result);
    EXPECT_FALSE(result.error().empty());
    EXPECT_EQ(app.show_count, 0);
    EXPECT_FALSE(app.states().get<db::Db>());
}

// Each block has its own home and app, so nothing made by one start reaches the next.
TEST(Setup, TheTrayStepRunsOnceTheDatabaseIsManagedAndItsFailureIsFatal) {
    const std::vector<std::string> args = {"lumenhaven"};
    {
        test_support::TempHome home;
        test_support::StartedApp<> started;
        test_support::FakeApp& app = started.app;
        int built = 0;
        bool db_was_managed = false;
        ASSERT_TRUE(started.setup(args, [&]() -> std::expected<void, std::string> {
            ++built;
            // Looked up while the step runs; a check after setup could not tell whether the
            // database came before or after it.
            db_was_managed = app.states().get<db::Db>() != nullptr;
            return {};
        }));
        EXPECT_EQ(built, 1);
        EXPECT_TRUE(db_was_managed);
    }
    {
        // A failing tray ends the start before the login item is applied or the window is shown.
        test_support::TempHome home;
        test_support::StartedApp<> started;
        test_support::FakeApp& app = started.app;
        FakeAutostart autostart;
        const auto result = started.setup(
            args,
            []() -> std::expected<void, std::string> { return std::unexpected(std::string("no menu")); },
            &autostart);
        ASSERT_FALSE(result);
        // Only the cause has to appear in the message, so setup may add words around it.
        EXPECT_NE(result.error().find("no menu"), std::string::npos);
        // Not even is_enabled was called, so the login item step was never reached.
        EXPECT_TRUE(autostart.calls.empty());
        EXPECT_EQ(app.show_count, 0);
    }
    {
        // A database that cannot be opened ends the start before the tray exists.
        test_support::TempHome home;
        test_support::write_file(home.root() / "blocked", "not a folder");
        home.set_env("XDG_DATA_HOME", (home.root() / "blocked").string());
        test_support::StartedApp<> started;
        int built = 0;
        // This step would succeed if it ran, so the failed setup can only come from the database,
        // and the count shows that the step was not reached.
        EXPECT_FALSE(started.setup(args, [&]() -> std::expected<void, std::string> {
            ++built;
            return {};
        }));
        EXPECT_EQ(built, 0);
    }
}

}  // namespace
