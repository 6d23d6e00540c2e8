// The manager's decisions on a fake clock: what is shown for which configuration and messages, the game
// theme and its one palette task, the lifetimes of previews and calibration, the periodic reload, the wait
// between iterations and the fade's resend.
#include <chrono>

#include <gtest/gtest.h>

#include "lighting/color.h"
#include "manager_fakes.h"
#include "support/fake_clock.h"

namespace {

using namespace lighting_test;
using namespace std::chrono_literals;
using lighting::Effect;

// Runs a real ManagerCore against fakes that the test can change between iterations. core_ is
// declared last so that it is destroyed first, while the environment and opener it was given still
// exist.
class ManagerCoreTest : public ::testing::Test {
  protected:
    // The core is built on first use because its constructor already loads the configuration: a
    // test fills env_ first, and the first call fixes the instant from which the reload period
    // counts.
    ManagerCore& core() {
        if (!core_) {
            core_.emplace(env_, opener_.opener(), status_, clock_.monotonic_now());
        }
        return *core_;
    }
    // One iteration `by` after the last.
    LightingStatus step(std::chrono::nanoseconds by = 250ms) {
        clock_.advance(by);
        core().iterate(clock_.monotonic_now());
        return status_->snapshot();
    }
    // The message and the iteration after it see the same instant, so a preview or calibration is
    // exactly zero seconds old in the returned snapshot.
    LightingStatus send(LightingMsg message, std::chrono::nanoseconds by = 250ms) {
        clock_.advance(by);
        core().on_message(std::move(message), clock_.monotonic_now());
        core().iterate(clock_.monotonic_now());
        return status_->snapshot();
    }
    // This changes only the fake's configuration. A core that already exists sees it at its next
    // load, so tests call this before the first step or send.
    void enable(bool big_screen) {
        env_.config.enabled = true;
        env_.config.trigger_big_screen = big_screen;
        env_.config.default_theme = default_;
    }

    const lighting::Theme default_ = theme(Effect::static_color, {"#0000ff"});
    const lighting::Theme own_ = theme(Effect::static_color, {"#00ff00"});
    test_support::FakeClock clock_;
    FakeEnv env_;
    RecordingOpener opener_;
    std::shared_ptr<StatusCell> status_ = std::make_shared<StatusCell>();
    std::optional<ManagerCore> core_;
};

// A configured source alone opens nothing: the opener must stay unused as long as there is no
// theme to show.
TEST_F(ManagerCoreTest, NothingEnabledKeepsTheStatusEmptyWhateverArrives) {
    env_.config.default_theme = default_;  // lighting_enabled false: never shown
    env_.config.sources = {LightingSource::icue};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(send(Reload{}), LightingStatus{});
        EXPECT_EQ(send(Select{7}), LightingStatus{});
    }
    EXPECT_TRUE(opener_.calls().empty());
}

TEST_F(ManagerCoreTest, LaunchTriggerShowsTheDefaultBigScreenShowsTheSelectedGamesTheme) {
    enable(false);
    env_.themes[7] = own_;
    auto status = send(Select{7});
    EXPECT_EQ(status.active, "default");
    EXPECT_EQ(status.app_id, std::nullopt);
    EXPECT_EQ(status.theme, default_);
    EXPECT_EQ(status.color, "#0000ff");

    // No second Select is sent. The core has remembered game 7 although the launch trigger did not
    // show it, so turning on the big screen trigger is enough to bring up its theme.
    env_.config.trigger_big_screen = true;
    status = send(Reload{});
    EXPECT_EQ(status.active, "game");
    EXPECT_EQ(status.app_id, 7U);
    EXPECT_EQ(status.theme, own_);

    status = send(Select{std::nullopt});
    EXPECT_EQ(status.active, "default");
    EXPECT_EQ(status.app_id, std::nullopt);
    // With neither a selected game nor a default theme nothing is left to show, and the status
    // returns to its empty value.
    env_.config.default_theme.reset();
    EXPECT_EQ(send(Reload{}), LightingStatus{});
}

// The test plays the palette task itself: the fake records each spawn, and the test removes the id
// from the pending set when the task is meant to end.
TEST_F(ManagerCoreTest, AGameWithoutThemeOrPaletteGetsExactlyOnePaletteTask) {
    enable(true);
    env_.themes[5] = own_;
    EXPECT_EQ(send(Select{5}).theme, own_);

    // While the task for game 9 runs, game 5's colours stay, now under game 9.
    auto status = send(Select{9});
    EXPECT_EQ(env_.spawned, std::vector<std::uint32_t>{9});
    ASSERT_TRUE(env_.pending);
    EXPECT_TRUE(env_.pending->contains(9));
    EXPECT_EQ(status.active, "game");
    EXPECT_EQ(status.app_id, 9U);
    EXPECT_EQ(status.theme, own_);
    // Four more iterations must neither drop the borrowed colours nor spawn a second task.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(step().theme, own_);
    }
    EXPECT_EQ(send(Reload{}).theme, own_) << "still pending: the task has not ended";
    EXPECT_EQ(env_.spawned.size(), 1U);

    // The task stored a palette of four colours and ended: its first three show, static at full brightness.
    env_.palettes[9] = {"#102030", "#405060", "#708090", "#a0b0c0"};
    env_.pending->erase(9);
    status = send(Reload{});
    EXPECT_EQ(status.theme, theme(Effect::static_color, {"#102030", "#405060", "#708090"}));
    EXPECT_EQ(status.app_id, 9U);

    // Game 11's task finds nothing: the default theme shows, and no second task starts this run.
    send(Select{11});
    env_.pending->erase(11);
    status = send(Reload{});
    EXPECT_EQ(status.theme, default_);
    EXPECT_EQ(status.active, "game");
    // Going to game 5 and back makes 11 a new selection, yet the spawn list must still hold 11
    // once: a failed search is remembered across selections.
    send(Select{5});
    status = send(Select{11});
    EXPECT_EQ(status.theme, default_);
    EXPECT_EQ(env_.spawned, (std::vector<std::uint32_t>{9, 11}));
}

TEST_F(ManagerCoreTest, PaletteWorkFollowsTheSelectionEvenWhileLightingIsOff) {
    // enabled stays false here, so the status is empty, but the palette for game 9 is still
    // prepared.
    env_.config.trigger_big_screen = true;
    env_.config.default_theme = default_;
    EXPECT_EQ(send(Select{9}), LightingStatus{});
    EXPECT_EQ(env_.spawned, std::vector<std::uint32_t>{9});
}

// Expiry is inclusive: 9.9 s still shows the preview and 10 s does not. A new preview replaces the
// old one and restarts the ten seconds.
TEST_F(ManagerCoreTest, APreviewLastsTenSecondsFromItsLatestMessage) {
    enable(false);
    const auto first = theme(Effect::static_color, {"#ff0000"});
    const auto second = theme(Effect::static_color, {"#ffff00"});
    EXPECT_EQ(send(Preview{first}, 0s).active, "preview");
    EXPECT_EQ(step(9900ms).theme, first);
    EXPECT_EQ(step(100ms).theme, default_) << "gone at 10 s";

    EXPECT_EQ(send(Preview{first}).theme, first);
    EXPECT_EQ(send(Preview{second}, 5s).theme, second);
    EXPECT_EQ(step(9s).active, "preview") << "14 s after the first, 9 s after the second";
    EXPECT_EQ(step(1s).active, "default");
}

// Calibration ranks above previews and the game's theme, and lasts 90 s. The preview sent at 85 s
// is hidden but still ages: when the view ends it is 5 s old and has 5 s left, which is why it
// appears.
TEST_F(ManagerCoreTest, AnInvalidCalibrationColourShowsNothingUntilItExpires) {
    enable(true);
    env_.themes[3] = own_;
    send(Select{3});
    const lighting::CalibrationView bad{"red", {}, std::nullopt};
    EXPECT_EQ(send(Calibrate{bad}), LightingStatus{}) << "not the game's theme behind it";
    const auto previewed = theme(Effect::static_color, {"#ff00ff"});
    EXPECT_EQ(send(Preview{previewed}, 85s), LightingStatus{}) << "nor a preview";
    EXPECT_EQ(step(4s), LightingStatus{});
    const auto back = step(1s);  // 90 s after the view
    EXPECT_EQ(back.active, "preview");
    EXPECT_EQ(back.theme, previewed);

    const lighting::CalibrationView good{"#808080", {}, std::nullopt};
    EXPECT_EQ(send(Calibrate{good}).active, "calibrate");
    // The preview is now 5.5 s old, still within its ten seconds, so it is what calibration
    // uncovers.
    EXPECT_EQ(send(Calibrate{std::nullopt}).active, "preview")
        << "a Calibrate without a view ends it at once";
}

TEST_F(ManagerCoreTest, PeriodicReloadAfterMoreThanFourWholeSecondsKeepsTheGameThemeCache) {
    enable(true);
    env_.themes[4] = own_;
    // Building the core here, before any time passes, puts the first load at a known instant; the
    // Select then goes out with a step of 0 s to keep the count exact.
    core();
    EXPECT_EQ(env_.reloads, 1);
    send(Select{4}, 0s);
    const int reads = env_.theme_reads;
    // Only whole seconds count: 4,999 ms is four, which is not more than four, and one millisecond
    // later it is five.
    step(4999ms);
    EXPECT_EQ(env_.reloads, 1);
    step(1ms);
    EXPECT_EQ(env_.reloads, 2) << "5 s after the load";
    EXPECT_EQ(env_.theme_reads, reads) << "the periodic load does not forget the game theme";
    send(Reload{});
    EXPECT_EQ(env_.reloads, 3);
    EXPECT_EQ(env_.theme_reads, reads + 1) << "a Reload does";
    step(4s);
    EXPECT_EQ(env_.reloads, 3) << "the Reload counts as a load";
}

// A gradient, a wallpaper and a cycle of one colour stand still and can wait 250 ms. Sync keeps
// the fast pace even with a single colour.
TEST_F(ManagerCoreTest, WaitsThirtyThreeMillisecondsOnlyWhileSomethingMoves) {
    struct Case {
        lighting::Theme shown;
        std::chrono::milliseconds wait;
    };
    const std::vector<Case> cases = {
        {theme(Effect::static_color, {"#ff0000"}), 250ms},
        {theme(Effect::gradient, {"#ff0000", "#00ff00"}), 250ms},
        {theme(Effect::wallpaper, {"#ff0000"}), 250ms},
        {theme(Effect::cycle, {"#ff0000"}), 250ms},
        {theme(Effect::cycle, {"#ff0000", "#0000ff"}), 33ms},
        {theme(Effect::breathing, {"#ff0000"}), 33ms},
        {theme(Effect::sync, {"#ff0000"}), 33ms},
    };
    EXPECT_EQ(core().wait_time(), 250ms) << "nothing shown";
    for (const auto& c : cases) {
        env_.config.enabled = true;
        env_.config.default_theme = c.shown;
        // A fresh core loads the row's theme as its first one. Changing the theme of a running
        // core would start a fade, and its 33 ms would hide the pace of the effect itself.
        core_.reset();
        core();
        step();
        EXPECT_EQ(core().wait_time(), c.wait)
            << lighting::name(c.shown.effect) << " " << c.shown.colors.size();
    }
    // A theme change fades for 0.6 s at the fast pace, whatever the effect.
    send(Preview{theme(Effect::static_color, {"#00ff00"})});
    EXPECT_EQ(core().wait_time(), 33ms);
    step(600ms);
    EXPECT_EQ(core().wait_time(), 250ms);
}

// enabled is left unset: a preview is shown and opens its devices all the same, govee included.
TEST_F(ManagerCoreTest, ThemeChangeFadesFromTheLastColourAndItsEndResendsToEveryDevice) {
    env_.config.sources = {LightingSource::govee, LightingSource::icue};
    send(Preview{theme(Effect::static_color, {"#ff0000"})});
    ASSERT_EQ(opener_.calls().size(), 2U) << "both opened (at the same time, so in any order)";
    send(Preview{theme(Effect::static_color, {"#0000ff"})});
    EXPECT_EQ(status_->snapshot().color, "#ff0000") << "the fade starts from the published colour";
    // Halfway between red and blue both channels are 127.5, which rounds to 128, or 80 in hex.
    EXPECT_EQ(step(300ms).color, "#800080") << "halfway";
    const auto govee_before = opener_.log->shows_of(LightingSource::govee).size();
    EXPECT_EQ(govee_before, 2U) << "govee shows the theme's colour at once, without the fade";
    EXPECT_EQ(step(300ms).color, "#0000ff");
    const auto govee = opener_.log->shows_of(LightingSource::govee);
    // Govee has held blue since the second preview, so the throttle would keep back an unchanged
    // colour. Only the resend explains a third show. For icue it closes the gap that small
    // differences, which the throttle holds back, could leave.
    ASSERT_EQ(govee.size(), 3U) << "the fade's end sends the final colour again";
    EXPECT_EQ(govee.back().color, (Rgb{0, 0, 255}));
    EXPECT_EQ(opener_.log->shows_of(LightingSource::icue).back().color, (Rgb{0, 0, 255}));
    EXPECT_EQ(status_->snapshot().sources, (std::vector{LightingSource::govee, LightingSource::icue}));
}

TEST_F(ManagerCoreTest, DefaultModeLeavesGoveeOutAndProblemsReachTheStatus) {
    // The default theme is the only thing to show here, and that mode leaves govee closed although
    // it is configured.
    enable(false);
    env_.config.sources = {LightingSource::govee, LightingSource::chroma};
    auto status = step();
    EXPECT_EQ(opener_.calls(), std::vector{LightingSource::chroma});
    EXPECT_EQ(status.sources, std::vector{LightingSource::chroma});
    EXPECT_TRUE(status.problems.empty());
    // Shutdown closes just what was opened, so govee must not appear among the closes.
    core().shutdown();
    EXPECT_EQ(opener_.log->closes(), std::vector{LightingSource::chroma});
}

}  // namespace
