/*
 * Writes settings through settings_set with recording side effects and checks which effects a
 * write sets off, in which order, and what is stored afterwards. The fixture hands out a
 * SetEffects whose callbacks and autostart pointer lead back to its own members, so a test
 * prepares those members, performs the write and then reads the counters and logs. Lighting keys
 * are expected to cause a reload, the login key to drive autostart, and a refused value to cause
 * neither. A failing autostart must not make the write itself fail.
 */
#include <utility>

#include <gtest/gtest.h>

#include "settings/commands.h"
#include "settings/store.h"
#include "settings_fixture.h"

namespace {

using settings_test::SettingsDb;

// Answers as told and logs every call.
class FakeAutostart final : public platform::Autostart {
  public:
    bool enabled = false;
    bool enable_fails = false;
    bool disable_fails = false;
    bool query_fails = false;
    std::vector<std::string> calls;

    // The call is logged before the failure switch is looked at, so a denied attempt still shows
    // up in calls. A denied call leaves enabled as it was.
    std::expected<void, std::string> enable() override {
        calls.emplace_back("enable");
        if (enable_fails) {
            return std::unexpected("denied");
        }
        enabled = true;
        return {};
    }
    std::expected<void, std::string> disable() override {
        calls.emplace_back("disable");
        if (disable_fails) {
            return std::unexpected("denied");
        }
        enabled = false;
        return {};
    }
    std::expected<bool, std::string> is_enabled() override {
        calls.emplace_back("is_enabled");
        if (query_fails) {
            return std::unexpected("no answer");
        }
        return enabled;
    }
};

class SettingsEffects : public SettingsDb {
  protected:
    // The result captures this and points at autostart_, so it must not outlive the fixture. Tests
    // can change the fake after calling this and the change still takes effect.
    settings::SetEffects effects() {
        settings::SetEffects out;
        out.reload_lighting = [this] { ++reloads_; };
        out.autostart = &autostart_;
        out.record = [this](std::string_view code, std::string_view module) {
            records_.emplace_back(code, module);
        };
        return out;
    }

    int reloads_ = 0;
    FakeAutostart autostart_;
    // Owns its strings because record receives string_views, which need not stay valid after the
    // callback returns.
    std::vector<std::pair<std::string, std::string>> records_;
};

TEST_F(SettingsEffects, LightingKeysSendOneReloadAfterAStoredWrite) {
    struct Case {
        const char* key;
        const char* value;
        int reloads;
    };
    // An empty lighting_board_rest counts as a stored write and so reloads, while "yes" breaks the
    // flag rule and does not. theme_accent shows that a stored write outside lighting leaves the
    // count at 0.
    const std::vector<Case> cases = {
        {"lighting_enabled", "1", 1},        {"lighting_sync_all", "0", 1},  {"lighting_board_rest", "", 1},
        {"theme_accent", "rose", 0},         {"lighting_enabled", "yes", 0},  // refused: no reload
        {"lighting_known_devices", "[]", 0},  // internal key: refused before any side effect
    };
    for (const auto& c : cases) {
        reloads_ = 0;
        (void)settings::settings_set(*db_, c.key, c.value, effects());
        EXPECT_EQ(reloads_, c.reloads) << c.key << " = " << c.value;
    }
    EXPECT_TRUE(autostart_.calls.empty());
    EXPECT_TRUE(records_.empty());

    // Without a lighting manager the write still succeeds.
    auto no_manager = effects();
    // An empty std::function throws when called, so this passes only if the write checks
    // reload_lighting first.
    no_manager.reload_lighting = nullptr;
    EXPECT_TRUE(settings::settings_set(*db_, "lighting_trigger", "big_screen", no_manager));
}

TEST_F(SettingsEffects, LaunchAtLoginFollowsTheSetting) {
    struct Case {
        const char* name;
        const char* value;
        bool enabled_before;
        bool enable_fails, disable_fails, query_fails;
        std::vector<std::string> calls;
        bool recorded;
    };
    // Switching on calls enable directly, even when already registered. Switching off asks
    // is_enabled first and calls disable only on a yes. A denied enable or disable is recorded,
    // but a failed query ends the sequence with neither a disable nor a record.
    const std::vector<Case> cases = {
        {"enable", "1", false, false, false, false, {"enable"}, false},
        {"enable again rewrites", "1", true, false, false, false, {"enable"}, false},
        {"enable fails", "1", false, true, false, false, {"enable"}, true},
        {"disable when registered", "0", true, false, false, false, {"is_enabled", "disable"}, false},
        {"disable when not registered", "0", false, false, false, false, {"is_enabled"}, false},
        {"disable fails", "0", true, false, true, false, {"is_enabled", "disable"}, true},
        {"query fails: silent", "0", true, false, false, true, {"is_enabled"}, false},
    };
    for (const auto& c : cases) {
        // Assigning a fresh fake clears its flags and its call log together, while the object
        // keeps its address for the pointer in effects().
        autostart_ = FakeAutostart{};
        autostart_.enabled = c.enabled_before;
        autostart_.enable_fails = c.enable_fails;
        autostart_.disable_fails = c.disable_fails;
        autostart_.query_fails = c.query_fails;
        records_.clear();

        EXPECT_TRUE(settings::settings_set(*db_, "launch_at_login", c.value, effects())) << c.name;
        EXPECT_EQ(autostart_.calls, c.calls) << c.name;
        // Checked for the failing cases too: with enable denied, the table still holds "1"
        // although the fake is not registered.
        EXPECT_EQ(settings::get(*db_, "launch_at_login").value(), c.value) << c.name;
        if (c.recorded) {
            EXPECT_EQ(records_,
                      (std::vector<std::pair<std::string, std::string>>{{"launch_at_login_error", "tray"}}))
                << c.name;
        } else {
            EXPECT_TRUE(records_.empty()) << c.name;
        }
    }
}

// Flags are written as "0" or "1", so "true" is refused. The empty call log shows that validation
// comes before even the is_enabled query, and nullopt shows that no row was created.
TEST_F(SettingsEffects, RefusedLaunchAtLoginTouchesNothing) {
    auto result = settings::settings_set(*db_, "launch_at_login", "true", effects());
    ASSERT_FALSE(result);
    EXPECT_EQ(settings::error_code(result.error()), "invalid_value");
    EXPECT_TRUE(autostart_.calls.empty());
    EXPECT_EQ(settings::get(*db_, "launch_at_login").value(), std::nullopt);
}

}  // namespace
