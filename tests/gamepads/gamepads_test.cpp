// The controller presence that the page listens by: the decisions over a watch's reports, the component
// around a stand-in watch (the system's device manager does not run here), and the page's command.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <gtest/gtest.h>

#include "gamepads/commands.h"
#include "gamepads/presence.h"
#include "gamepads/watcher.h"
#include "runtime/command/dispatcher.h"
#include "support/dispatch_call.h"
#include "support/fake_app.h"
#include "support/no_new_threads.h"

namespace {

using namespace std::chrono_literals;

// One report of a watch: "+id" an arrival, "-id" a departure, or "listed".
void report(platform::GamepadSink& sink, const std::string& step) {
    // An exact "listed" is matched first; otherwise the first character decides, and whatever is
    // not a plus goes to departed() without its first character. "+js0" becomes arrived("js0"). A
    // step must not be empty, since substr(1) on an empty string throws.
    if (step == "listed") {
        sink.listed();
    } else if (step[0] == '+') {
        sink.arrived(step.substr(1));
    } else {
        sink.departed(step.substr(1));
    }
}

// Each case feeds its steps to a new tracker, then compares two things: the sequence of calls the
// tracker made, and the state left in Presence. The calls are fewer than the steps because a
// report that changes nothing is not told.
TEST(GamepadPresence, FollowsTheConnectedDevicesAndTellsEachChangeOnce) {
    const struct {
        const char* name;
        std::vector<std::string> steps;
        // The values passed to the callback, in order. Presence starts as true, so {"+js0",
        // "listed"} expects no call at all, while {"listed"} alone expects one false.
        std::vector<bool> told;
        bool present;
    } cases[] = {
        {"none connected at the start", {"listed"}, {false}, false},
        {"one connected at the start", {"+js0", "listed"}, {}, true},
        {"plugged in, then out", {"listed", "+js0", "-js0"}, {false, true, false}, false},
        // One pad shows as several devices (input, event and js nodes): the last one gone is the pad gone.
        {"one pad, three devices",
         {"listed", "+input7", "+event5", "+js0", "-js0", "-event5"},
         {false, true},
         true},
        {"a repeated arrival counts once", {"listed", "+js0", "+js0", "-js0"}, {false, true, false}, false},
        {"a departure of a device never seen", {"+js0", "listed", "-mouse1"}, {}, true},
        {"a departure before the listing ends does not say none", {"+js0", "-js0"}, {}, true},
        {"the watch breaks off: a pad may be there", {"listed", "lost"}, {false, true}, true},
        {"listed again after a break", {"+js0", "listed", "lost", "listed"}, {false}, false},
    };
    for (const auto& c : cases) {
        // The tracker updates this same object, which is read after the last step; both are new
        // for each case, so no device carries over into the next.
        gamepads::Presence presence;
        std::vector<bool> told;
        gamepads::PresenceTracker tracker(presence, [&told](bool present) { told.push_back(present); });
        for (const auto& step : c.steps) {
            // "lost": the watch broke off.
            if (step == "lost") {
                // This has to be caught before report(), which would take "lost" for the departure
                // of a device named "ost".
                tracker.lost();
            } else {
                report(tracker, step);
            }
        }
        EXPECT_EQ(told, c.told) << c.name;
        EXPECT_EQ(presence.present(), c.present) << c.name;
    }
}

// A watch that reports its script, then waits for the stop, or returns `error` at once when it has one.
struct ScriptedWatch {
    std::vector<std::string> steps;
    // When empty, the watch blocks until the stop; otherwise it is the error the watch returns
    // right after its last step.
    std::string error;

    // The returned function holds a pointer to this object, so the script must outlive the watcher
    // that runs it. The tests declare the script first, which makes it the last to be destroyed.
    gamepads::Watch watch() const {
        return [this](platform::GamepadSink& sink, std::stop_token stop) -> std::expected<void, std::string> {
            for (const auto& step : steps) {
                report(sink, step);
            }
            if (!error.empty()) {
                return std::unexpected(error);
            }
            std::mutex mutex;
            std::condition_variable_any stopped;
            std::unique_lock lock(mutex);
            // The predicate is constantly false, so neither a notification nor a spurious wakeup
            // ends the wait: a stop request does. If the stop was requested earlier, wait returns
            // at once. The function then returns success, which is how a stopped watch differs
            // from a failed one.
            stopped.wait(lock, stop, [] { return false; });
            return {};
        };
    }
};

// What the component told, safe to read while its thread runs.
struct Told {
    // Guards values, which the watcher's thread appends to while the test's thread reads.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<bool> values;

    // The callback points back to this object, so a Told must outlive the watcher it is given to.
    std::function<void(bool)> sink() {
        return [this](bool present) {
            std::lock_guard lock(mutex);
            values.push_back(present);
            changed.notify_all();
        };
    }
    // Waits until at least count values have come, but no longer than ten seconds. On a timeout it
    // returns what there is, so a missing report shows up as a failed comparison and not as a
    // hang. A count of 0 returns at once.
    std::vector<bool> after(std::size_t count) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, 10s, [&] { return values.size() >= count; });
        return values;
    }
};

// Records into `log`.
runtime::Recorder recorder(test_support::RecordLog& log) {
    return [&log](std::string_view code, std::string_view module) { log(code, module); };
}

// Follows one watcher through its whole life: join before the start, three reports, a join that
// runs out of time, then the stop and a join that succeeds.
TEST(GamepadWatcher, RunsTheWatchOnItsThreadAndEndsAtTheStop) {
    const ScriptedWatch script{{"listed", "+js0", "-js0"}, ""};
    auto presence = std::make_shared<gamepads::Presence>();
    Told told;
    test_support::RecordLog log;
    gamepads::Watcher watcher(script.watch(), presence, told.sink(), recorder(log));
    EXPECT_TRUE(watcher.join(std::chrono::steady_clock::now())) << "nothing to wait for before the start";
    watcher.start();
    // Waiting here first lets all three reports go through before the state is read on the next
    // line.
    EXPECT_EQ(told.after(3), (std::vector<bool>{false, true, false}));
    EXPECT_FALSE(presence->present());
    // The script has run out of steps and sits in its wait, so the join must give up after 50 ms
    // and return false.
    EXPECT_FALSE(watcher.join(std::chrono::steady_clock::now() + 50ms)) << "the watch runs until the stop";
    watcher.stop();
    EXPECT_TRUE(watcher.join(std::chrono::steady_clock::now() + 10s));
    EXPECT_TRUE(log.lines().empty()) << "a watch stopped at the exit is no failure";
}

// Two ways to end up without a watch: the watch returns an error after its first report, or its
// thread never starts. Both must leave presence true and record the same single code.
TEST(GamepadWatcher, AWatchThatFailsOrCannotStartLeavesAPadPossibleAndIsRecorded) {
    const struct {
        const char* name;
        std::string error;  // the watch's, once it has listed no pad
        bool threads_refused;
        std::vector<bool> told;
    } cases[] = {
        {"the watch breaks off", "udev monitor: no netlink", false, {false, true}},
        {"no thread can start", "", true, {}},
    };
    for (const auto& c : cases) {
        const ScriptedWatch script{{"listed"}, c.error};
        auto presence = std::make_shared<gamepads::Presence>();
        Told told;
        test_support::RecordLog log;
        gamepads::Watcher watcher(script.watch(), presence, told.sink(), recorder(log));
        {
            // The refusal lives in this inner block, so it covers start() alone and is gone before
            // the join and the checks.
            std::optional<test_support::NoNewThreads> refused;
            if (c.threads_refused) {
                refused.emplace();
            }
            watcher.start();
        }
        // Nobody calls stop() in this test, so the join succeeds just because the watch returned
        // or never ran.
        EXPECT_TRUE(watcher.join(std::chrono::steady_clock::now() + 10s)) << c.name << ": it ends by itself";
        // The join above has already succeeded, so the list is final. That matters for the refused
        // thread, where a count of 0 makes after() return without waiting.
        EXPECT_EQ(told.after(c.told.size()), c.told) << c.name;
        // In the first case "listed" set it to false and the failure set it back to true; in the
        // second it still has its starting value.
        EXPECT_TRUE(presence->present()) << c.name;
        EXPECT_EQ(log.lines(),
                  (std::vector<std::pair<std::string, std::string>>{{"gamepad_watch_failed", "gamepads"}}))
            << c.name;
    }
}

TEST(GamepadCommands, AnswerThePresenceNowAndAPadPossibleWithoutAWatch) {
    test_support::FakeApp app;
    // This context is never run, so an answer that needed its executor would not arrive: the
    // command has to reply within the call.
    boost::asio::io_context io;
    auto presence = std::make_shared<gamepads::Presence>();
    runtime::Dispatcher with_watch(gamepads::commands({presence}), app, {}, io.get_executor());
    runtime::Dispatcher without(gamepads::commands({}), app, {}, io.get_executor());
    const auto answer = [](runtime::Dispatcher& dispatcher) {
        return test_support::call_answered_at_once(dispatcher, "gamepads_present", "{}").json;
    };
    EXPECT_EQ(answer(with_watch), "true") << "before the listing";
    (void)presence->set(false);
    // The dispatcher was built before the change. The command sees it because it shares the
    // Presence and reads it at each call.
    EXPECT_EQ(answer(with_watch), "false");
    EXPECT_EQ(answer(without), "true");
}

}  // namespace
