// The manager on its own thread over a real database: the mailbox, the gate that keeps it dormant, the
// configuration it reads, Shutdown and the end of every sender, and the palette task's Reload.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "db/connection.h"
#include "lighting/manager/manager.h"
#include "lighting/manager/store.h"
#include "runtime/async/async.h"
#include "runtime/async/task_group.h"
#include "settings/lighting_config.h"
#include "settings/store.h"
#include "support/db_fixture.h"
#include "support/no_new_threads.h"

namespace {

using namespace lighting::manager;
using namespace std::chrono_literals;
using lighting::LightingSource;

// Uses the channel directly, with no manager thread, so each result follows from the order of the
// calls here.
TEST(ManagerChannel, QueuesInOrderTimesOutClosesAndBreaksAQueuedReplyWhenTheReceiverGoes) {
    auto [sender, receiver] = Channel<int>::make();
    auto copy = sender;
    EXPECT_TRUE(sender.send(1));
    EXPECT_TRUE(copy.send(2));
    // Each call gives a fresh deadline 20 ms ahead; one fixed deadline could pass before the later
    // receives begin.
    const auto soon = [] { return std::chrono::steady_clock::now() + 20ms; };
    EXPECT_EQ(std::get<int>(receiver.recv_until(soon())), 1);
    EXPECT_EQ(std::get<int>(receiver.recv_until(soon())), 2);
    EXPECT_TRUE(std::holds_alternative<Timeout>(receiver.recv_until(soon())));
    EXPECT_TRUE(copy.send(3));
    // Both senders have to go before the channel counts as closed, since `copy` alone would keep
    // it open. The queued 3 still comes out first, and only the next receive reports Closed.
    sender = {};
    copy = {};
    EXPECT_EQ(std::get<int>(receiver.recv_until(soon())), 3) << "queued values outlive their senders";
    EXPECT_TRUE(std::holds_alternative<Closed>(receiver.recv_until(soon())));

    auto [tx, rx] = MsgChannel::make();
    std::promise<void> reply;
    auto answered = reply.get_future();
    // The message is queued and never read, so the promise inside it can end only when the
    // receiver takes its queue down with it.
    ASSERT_TRUE(tx.send(Shutdown{std::move(reply)}));
    { auto dropped = std::move(rx); }
    // A wait of zero is enough because the promise is broken on this thread, before the receiver's
    // block ends.
    ASSERT_EQ(answered.wait_for(0s), std::future_status::ready);
    EXPECT_THROW(answered.get(), std::future_error);
    EXPECT_FALSE(tx.send(Reload{})) << "a send after the receiver went fails";
}

class ManagerThreadTest : public test_support::DbFixture {
  protected:
    // A failed ASSERT here returns from this helper only; the test that called it runs on with the
    // failure recorded.
    void store(std::string_view key, std::string_view value) {
        ASSERT_TRUE(settings::set(*db_, key, value, 1));
    }
    // Dependencies for a manager without palette work. The configuration reader is called later,
    // on the manager's thread, so it captures copies of db_ and `gate` and nothing that belongs to
    // this call.
    ProgramDeps parts(bool gate) {
        auto read_config = [db = db_, gate] {
            return settings::lighting_config(*db, [gate] { return gate; });
        };
        return ProgramDeps{db_, std::move(read_config), {}, null_opener()};
    }
    // Polls the status until `done` holds or a bound that only guards against a hang passes.
    template <class Done>
    static LightingStatus wait_for(LightingHandle& handle, Done done) {
        const auto bound = std::chrono::steady_clock::now() + 5s;
        auto status = handle.snapshot();
        while (!done(status) && std::chrono::steady_clock::now() < bound) {
            std::this_thread::sleep_for(10ms);
            status = handle.snapshot();
        }
        return status;
    }
};

// Calls the configuration reader directly, with no manager running. Five values go in as settings
// text, while the calibration goes in through its own store function.
TEST_F(ManagerThreadTest, ReloadSettingsReadsEveryLightingSettingAndAsksTheGate) {
    store("lighting_enabled", "1");
    store("lighting_trigger", "big_screen");
    store("lighting_sources", R"(["chroma","icue"])");
    store("lighting_default_theme", R"({"effect":"static","colors":["#112233"],"brightness":50})");
    store("lighting_govee_lights", R"(["H6199"])");
    ASSERT_TRUE(
        lighting::store_calibration(*db_, {lighting::Correction{LightingSource::aura, "m", 1, {1, 1, 0}}}));

    const auto open = settings::lighting_config(*db_, [] { return true; });
    EXPECT_TRUE(open.enabled);
    EXPECT_TRUE(open.trigger_big_screen);
    EXPECT_EQ(open.sources, (std::vector{LightingSource::chroma, LightingSource::icue}));
    ASSERT_TRUE(open.default_theme);
    EXPECT_EQ(open.default_theme->colors, std::vector<std::string>{"#112233"});
    EXPECT_EQ(open.govee_lights, std::vector<std::string>{"H6199"});
    EXPECT_EQ(open.calibration.size(), 1U);

    // The stored lighting_enabled is still "1" here, so the gate's answer is the only thing that
    // changed.
    EXPECT_FALSE(settings::lighting_config(*db_, [] { return false; }).enabled)
        << "the gate closes lighting_enabled";
    // An empty gate function counts as closed.
    EXPECT_FALSE(settings::lighting_config(*db_, {}).enabled);
}

TEST_F(ManagerThreadTest, TheGateAloneKeepsTheStatusEmptyAcrossReloads) {
    store("lighting_enabled", "1");
    store("lighting_default_theme", R"({"effect":"breathing","colors":["#ff0000"],"brightness":100})");
    // Both passes use the same stored settings, so the gate is the only difference between an
    // empty status and the default theme. Each pass starts its own manager and joins it before the
    // next one starts.
    for (const bool gate : {false, true}) {
        auto spawned = spawn(parts(gate));
        ASSERT_TRUE(spawned) << spawned.error();
        // A burst of reloads gives the manager many chances to publish a status that a closed gate
        // should have kept back.
        for (int i = 0; i < 20; ++i) {
            EXPECT_TRUE(spawned->handle->send(Reload{}));
        }
        if (gate) {
            const auto status =
                wait_for(*spawned->handle, [](const LightingStatus& s) { return s.color.has_value(); });
            EXPECT_EQ(status.active, "default");
            EXPECT_EQ(status.theme->effect, lighting::Effect::breathing);
        } else {
            // Several idle iterations pass in this time; the gate keeps every one of them empty.
            std::this_thread::sleep_for(600ms);
            EXPECT_EQ(spawned->handle->snapshot(), LightingStatus{});
        }
        spawned->thread->stop();
        EXPECT_TRUE(spawned->thread->join(std::chrono::steady_clock::now() + 5s));
    }
}

TEST_F(ManagerThreadTest, ShutdownIsAnsweredAtOnceAndEndsTheThread) {
    auto spawned = spawn(parts(false));
    ASSERT_TRUE(spawned) << spawned.error();
    std::promise<void> reply;
    auto answered = reply.get_future();
    // Taken before the send, so the measured time includes waking the manager's thread.
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(spawned->handle->send(Shutdown{std::move(reply)}));
    // The 5 s only guards against a hang; the real bound is the 200 ms tested next.
    ASSERT_EQ(answered.wait_for(5s), std::future_status::ready);
    EXPECT_LT(std::chrono::steady_clock::now() - sent, 200ms)
        << "the wait for a message ends when one arrives";
    // A Shutdown destroyed unanswered would also make the future ready, but get() would then throw
    // broken_promise. This tells an answer from a dropped message.
    EXPECT_NO_THROW(answered.get());
    EXPECT_TRUE(spawned->thread->join(std::chrono::steady_clock::now() + 1s));
    // The join comes first: until the thread has ended, the mailbox could still accept a message.
    EXPECT_FALSE(spawned->handle->send(Reload{})) << "nobody reads the mailbox any more";
}

TEST_F(ManagerThreadTest, TheComponentStopsItWithinTheExitBound) {
    auto spawned = spawn(parts(false));
    ASSERT_TRUE(spawned) << spawned.error();
    runtime::ComponentList components;
    // The list takes over the thread object. The handle stays with the test, so the mailbox keeps
    // a sender and the end has to come from stop() and not from a closed mailbox.
    components.add(std::move(spawned->thread));
    components.start();
    const auto asked = std::chrono::steady_clock::now();
    // An empty result means no component was late. The list allows 5 s, but the manager is
    // expected to need less than 1 s.
    EXPECT_TRUE(components.stop(5s).empty());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1s);
}

TEST_F(ManagerThreadTest, AManagerThatDoesNotAnswerIsLeftBehindAtTheExitBound) {
    // The gate is asked on every configuration load; this one holds the thread there, as a device close
    // that hangs would. It lets go by itself only after a guard against a hung test.
    struct Hold {
        std::mutex mutex;  // guards released
        std::condition_variable changed;
        bool released = false;
        void wait() {
            std::unique_lock lock(mutex);
            // The predicate covers spurious wake-ups and a release() that comes before the wait
            // begins. After 20 s the wait ends without it, and `released` stays false.
            changed.wait_for(lock, 20s, [this] { return released; });
        }
        void release() {
            std::lock_guard lock(mutex);
            released = true;
            changed.notify_all();
        }
        bool held() {
            std::lock_guard lock(mutex);
            return !released;
        }
    };
    // Shared with the configuration reader, so the mutex and condition variable live as long as
    // the manager can still call it.
    auto hold = std::make_shared<Hold>();
    auto spawned = spawn(ProgramDeps{db_,
                                     [hold] {
                                         hold->wait();
                                         return LightingConfig{};
                                     },
                                     {},
                                     null_opener()});
    ASSERT_TRUE(spawned) << spawned.error();
    // On the heap so that the test chooses when the list is destroyed. Its end joins the thread,
    // so destroying it before release() would block on the held manager.
    auto components = std::make_unique<runtime::ComponentList>();
    components->add(std::move(spawned->thread));
    components->start();
    // `late` names the components that had not ended when the 200 ms ran out.
    EXPECT_EQ(components->stop(200ms).late, std::vector<std::string_view>{"lighting"});
    EXPECT_TRUE(hold->held()) << "the exit waited for a manager that does not answer";

    // Let go, it reads the Shutdown that waited in its mailbox and ends; its mailbox closes with it, and
    // the owner's end joins the thread.
    hold->release();
    bool ended = false;
    // A failed send is the sign that the mailbox has closed. Up to 500 tries 10 ms apart give the
    // thread about 5 s; a send that succeeds only queues one more Reload.
    for (int i = 0; i < 500 && !ended; ++i) {
        ended = !spawned->handle->send(Reload{});
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(ended);
    components.reset();
}

TEST_F(ManagerThreadTest, DroppingEverySenderEndsTheThread) {
    auto spawned = spawn(parts(false));
    ASSERT_TRUE(spawned) << spawned.error();
    spawned->handle.reset();  // the only sender: the component holds the handle weakly
    // stop() is never called here, so the closed mailbox is the only thing that can end the
    // thread.
    EXPECT_TRUE(spawned->thread->join(std::chrono::steady_clock::now() + 5s))
        << "the thread did not notice that its mailbox closed";
}

TEST_F(ManagerThreadTest, AThreadThatCannotStartIsSpawnsError) {
    // Has to exist before spawn() and stay in scope during it, so that starting the thread fails.
    // The failure must come back as an error value and not as an exception.
    const test_support::NoNewThreads refused;
    const auto spawned = spawn(parts(false));
    ASSERT_FALSE(spawned);
    EXPECT_TRUE(spawned.error().starts_with("lighting manager thread: ")) << spawned.error();
}

TEST_F(ManagerThreadTest, TheComponentStopsItsPaletteTasksAndWaitsForThem) {
    runtime::Runtime runtime(runtime::RuntimeOptions{.io_threads = 1, .blocking_threads = 1});
    // set_value may be called only once, so the work must run once; a second run would throw.
    std::promise<void> started;
    auto running = started.get_future();
    std::atomic<bool> cancelled{false};
    // Waits until its task is cancelled, as a download of art would.
    PaletteWork work = [&](std::uint32_t) -> boost::asio::awaitable<void> {
        started.set_value();
        // The hour is far longer than the test, so only a cancellation ends this wait.
        boost::asio::steady_timer never(co_await boost::asio::this_coro::executor, 1h);
        // as_tuple hands the cancellation over as an error code. Without it the co_await would
        // throw and `cancelled` would never be set.
        const auto [error] = co_await never.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        cancelled = error == boost::asio::error::operation_aborted;
    };
    // Under the big-screen trigger a selected game with neither theme nor palette asks for one, lighting on
    // or off.
    store("lighting_trigger", "big_screen");
    auto deps = parts(false);
    // The work refers to `started` and `cancelled` on this stack, so the runtime is joined before
    // the test returns.
    deps.palettes.emplace(PaletteDeps{runtime, std::move(work)});
    auto spawned = spawn(std::move(deps));
    ASSERT_TRUE(spawned) << spawned.error();
    ASSERT_TRUE(spawned->handle->send(Select{9}));
    // The task must be waiting on its timer before the stop; otherwise there might be nothing in
    // flight to cancel.
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);

    runtime::ComponentList components;
    components.add(std::move(spawned->thread));
    components.start();
    EXPECT_TRUE(components.stop(5s).empty());
    EXPECT_TRUE(cancelled) << "the exit ended the task in flight before the component counted as ended";
    // The runtime goes last because the cancelled task still needs its thread to finish.
    runtime.stop();
    runtime.join();
}

// Drives palette_spawner without a manager: the test holds the receiving end and plays the
// manager's part by inserting the id first.
TEST(PaletteTask, RemovesItsIdThenReloadsWithoutKeepingTheMailboxOpen) {
    runtime::Runtime runtime(runtime::RuntimeOptions{.io_threads = 1, .blocking_threads = 1});
    auto [sender, inbox] = MsgChannel::make();
    auto handle = std::make_shared<LightingHandle>(std::move(sender), std::make_shared<StatusCell>());
    auto pending = std::make_shared<PendingSet>();
    runtime::TaskGroup tasks(runtime);
    std::promise<void> release;
    // A shared future can be copied, which lets the coroutine pass its own copy to the blocking
    // call.
    auto released = release.get_future().share();
    std::promise<void> started;
    auto running = started.get_future();
    const auto spawn_task = palette_spawner(tasks, [&](std::uint32_t) -> boost::asio::awaitable<void> {
        started.set_value();
        auto wait = [released] { released.wait(); };
        // Waiting on the blocking pool leaves the only I/O thread free while the work is held up.
        co_await runtime.run_blocking(std::move(wait));
    });

    ASSERT_TRUE(pending->insert(42));
    spawn_task(42, pending, handle);
    ASSERT_EQ(running.wait_for(5s), std::future_status::ready);
    EXPECT_TRUE(pending->contains(42)) << "removed only when the work is done";
    release.set_value();
    // Once the Reload has arrived the id must already be gone. A manager that reloaded sooner
    // would still find the palette pending, so the removal has to precede the send.
    auto received = inbox.recv_until(std::chrono::steady_clock::now() + 5s);
    ASSERT_TRUE(std::holds_alternative<LightingMsg>(received));
    EXPECT_TRUE(std::holds_alternative<Reload>(std::get<LightingMsg>(received)));
    EXPECT_FALSE(pending->contains(42));

    // A task still running holds no sender: the mailbox closes as soon as the handle goes.
    std::promise<void> release_second;
    auto second_released = release_second.get_future().share();
    std::promise<void> second_started;
    auto second_running = second_started.get_future();
    const auto spawn_second = palette_spawner(tasks, [&](std::uint32_t) -> boost::asio::awaitable<void> {
        second_started.set_value();
        auto wait = [second_released] { second_released.wait(); };
        co_await runtime.run_blocking(std::move(wait));
    });
    // 43 was never inserted into the set, as this half looks only at the mailbox.
    spawn_second(43, pending, handle);
    ASSERT_EQ(second_running.wait_for(5s), std::future_status::ready);
    // This was the last strong reference to the handle, and the task is still blocked. Closed can
    // arrive only if the task does not own the handle.
    handle.reset();
    EXPECT_TRUE(std::holds_alternative<Closed>(inbox.recv_until(std::chrono::steady_clock::now() + 1s)));
    // Must come before the join, or the blocking thread would never finish and join() would hang.
    release_second.set_value();
    runtime.stop();
    runtime.join();
}

// At the exit the group refuses new tasks: the palette settles at once instead of staying pending.
TEST(PaletteTask, AStoppedGroupSettlesThePaletteAtOnce) {
    runtime::Runtime runtime(runtime::RuntimeOptions{.io_threads = 1, .blocking_threads = 1});
    auto [sender, inbox] = MsgChannel::make();
    auto handle = std::make_shared<LightingHandle>(std::move(sender), std::make_shared<StatusCell>());
    auto pending = std::make_shared<PendingSet>();
    runtime::TaskGroup tasks(runtime);
    // Stopped before the spawner is used, so the group refuses the very first task.
    tasks.stop();
    bool worked = false;
    const auto spawn_task = palette_spawner(tasks, [&](std::uint32_t) -> boost::asio::awaitable<void> {
        worked = true;
        co_return;
    });

    ASSERT_TRUE(pending->insert(42));
    spawn_task(42, pending, handle);
    // Checked with no wait: the id has to be removed inside the spawn_task call itself.
    EXPECT_FALSE(pending->contains(42));
    auto received = inbox.recv_until(std::chrono::steady_clock::now() + 1s);
    ASSERT_TRUE(std::holds_alternative<LightingMsg>(received));
    EXPECT_TRUE(std::holds_alternative<Reload>(std::get<LightingMsg>(received)));
    // The id was removed and the Reload sent although the work never ran, so settling does not
    // depend on the coroutine starting.
    EXPECT_FALSE(worked);
    runtime.stop();
    runtime.join();
}

}  // namespace
