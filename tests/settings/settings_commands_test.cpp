// settings_get and settings_set through the real table: inputs, the error convention and the login item.
#include <gtest/gtest.h>

#include "db/db.h"
#include "lib/command_table.h"
#include "lighting/manager/handle.h"
#include "platform/autostart.h"
#include "runtime/command/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/io_thread.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

// Stands in for the platform's login item so that switching it on fails with a fixed text while
// switching it off succeeds. No test has to touch the real autostart folder, and the failure path
// of launch_at_login runs the same way on each machine.
class FailingAutostart final : public platform::Autostart {
  public:
    std::expected<void, std::string> enable() override { return std::unexpected("no autostart folder"); }
    std::expected<void, std::string> disable() override { return {}; }
    std::expected<bool, std::string> is_enabled() override { return false; }
};

class SettingsCommands : public ::testing::Test {
  protected:
    // The body runs after the members below are built, so the database is managed only once the
    // dispatcher exists and the io thread has started. The commands therefore have to find it in
    // the app's states at call time. EXPECT is used because googletest's ASSERT macros cannot
    // return from a constructor, hence the separate check before the dereference.
    SettingsCommands() {
        auto db = db::open(home_.data_home() / "app");
        EXPECT_TRUE(db);
        if (db) {
            app_.states().manage(*db);
        }
    }

    test_support::CallProbe::Reply call(const std::string& name, const std::string& args) {
        return test_support::call_answered_at_once(dispatcher_, name, args);
    }

    // Declaration order matters: each member may use the ones above it, and destruction runs
    // backwards, so running_ goes first and the home folder last.
    test_support::TempHome home_;
    test_support::IoThread io_;
    test_support::FakeApp app_;
    FailingAutostart autostart_;
    test_support::TestObjects objects_;
    test_support::RecordLog& log_ = objects_.log;
    const lib::LongLived long_lived_ = objects_.long_lived(&autostart_);
    runtime::Dispatcher dispatcher_{lib::command_rows(long_lived_), app_, long_lived_.record, io_.executor()};
    test_support::IoThread::Running running_ = io_.start({objects_.reach()});
};

TEST_F(SettingsCommands, WriteThenReadBack) {
    const auto before = call("settings_get", "{}");
    ASSERT_TRUE(before.ok);
    const auto initial = nlohmann::ordered_json::parse(before.json);
    // Needs ordered_json: plain nlohmann::json sorts its keys, which would hide the order the
    // command wrote.
    EXPECT_EQ(initial.begin().key(), "theme_accent") << "members keep the table's order";
    EXPECT_EQ(initial.at("theme_accent"), "sky");

    EXPECT_EQ(call("settings_set", R"({"key":"theme_accent","value":"rose"})").json, "null");
    const auto after = nlohmann::ordered_json::parse(call("settings_get", "{}").json);
    EXPECT_EQ(after.at("theme_accent"), "rose");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(SettingsCommands, FailuresFollowTheConvention) {
    struct Case {
        std::string args, rejection;
        std::vector<std::pair<std::string, std::string>> lines;
    };
    // The first two rows are refused by the settings store and leave one recorded line each. The
    // last two fail while the arguments are read, so nothing is recorded. "Rose" is refused
    // although "rose" is accepted, because values match case-sensitively.
    const std::vector<Case> cases = {
        {R"({"key":"no_such_key","value":"1"})", "unknown_key", {{"unknown_key", "settings_store"}}},
        {R"({"key":"theme_accent","value":"Rose"})", "invalid_value", {{"invalid_value", "settings_store"}}},
        {R"({"key":"theme_accent"})",
         "invalid args `value` for command `settings_set`: command settings_set missing required key value",
         {}},
        {R"({"key":1,"value":"1"})",
         "invalid args `key` for command `settings_set`: invalid type: integer `1`, expected a string",
         {}},
    };
    for (const auto& c : cases) {
        // The log grows across the rows, so only its new tail is compared: the second row starts
        // at index 1, after the line left by the first.
        const auto before = log_.lines().size();
        const auto reply = call("settings_set", c.args);
        EXPECT_FALSE(reply.ok) << c.args;
        // A rejection is itself a JSON string, so the plain text has to be dumped to gain its
        // quotes and escapes.
        EXPECT_EQ(reply.json, nlohmann::json(c.rejection).dump()) << c.args;
        const auto lines = log_.lines();
        EXPECT_EQ(std::vector(lines.begin() + static_cast<std::ptrdiff_t>(before), lines.end()), c.lines)
            << c.args;
    }
}

TEST_F(SettingsCommands, FailedLoginItemIsRecordedButTheWriteSucceeds) {
    const auto reply = call("settings_set", R"({"key":"launch_at_login","value":"1"})");
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json, "null");
    EXPECT_EQ(log_.lines(),
              (std::vector<std::pair<std::string, std::string>>{{"launch_at_login_error", "tray"}}));
    // The value goes in as the string "1" and comes back as a JSON boolean, and it stays stored
    // although the login item could not be enabled.
    EXPECT_EQ(nlohmann::json::parse(call("settings_get", "{}").json).at("launch_at_login"), true);
}

}  // namespace

namespace {

// settings_set tells the lighting manager through the managed handle, once per stored lighting_ key.
TEST_F(SettingsCommands, StoredLightingKeysSendOneReloadThroughTheManagedHandle) {
    // The test keeps the receiving end and no manager runs, so messages stay in the inbox until
    // they are drained here.
    auto [sender, inbox] = lighting::manager::MsgChannel::make();
    app_.states().manage(std::make_shared<lighting::manager::LightingHandle>(
        std::move(sender), std::make_shared<lighting::manager::StatusCell>()));
    struct Case {
        std::string args;
        std::size_t reloads;
    };
    const std::vector<Case> cases = {
        {R"({"key":"lighting_trigger","value":"big_screen"})", 1},
        {R"({"key":"theme_accent","value":"rose"})", 0},
        {R"({"key":"lighting_trigger","value":"later"})", 0},  // refused: nothing stored, nothing sent
    };
    for (const auto& c : cases) {
        (void)call("settings_set", c.args);
        // Draining in each round leaves the inbox empty for the next row. There is no wait, so the
        // reload must already be queued when the reply arrives.
        const auto messages = inbox.try_drain();
        EXPECT_EQ(messages.size(), c.reloads) << c.args;
        for (const auto& message : messages) {
            EXPECT_TRUE(std::holds_alternative<lighting::manager::Reload>(message)) << c.args;
        }
    }
}

}  // namespace
