// Passes of the update watch over a stub Steam scan and Battle.net list, recording what would be shown:
// each pending update is announced once, the set follows what is pending, a pass that the exit's stop cuts
// off keeps what it showed and forgets nothing, and the switch and the stored set's failures behave.
#include "update_watch/pass.h"

#include <chrono>
#include <mutex>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include "db/db.h"
#include "runtime/async/async.h"
#include "settings/store.h"
#include "support/db_fixture.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace {

using steam_local::InstalledSteamGame;
using update_watch::NotificationRequest;
using Lines = std::vector<std::pair<std::string, std::string>>;

// With flags 6, fully installed and a build id, the game counts as pending; flags 4 would not. The
// pass keys it as id and build, so pending_game(10, "Alpha") becomes "10:100", and a changed build
// makes a different key.
InstalledSteamGame pending_game(std::uint32_t id, std::string name, std::uint64_t build = 100) {
    InstalledSteamGame g;
    g.app_id = id;
    g.name = std::move(name);
    g.state_flags = 6;
    g.fully_installed = true;
    g.build_id = build;
    return g;
}

// The build config is fixed, so the uid alone tells the keys apart: "wow" gives "bnet:wow:cfg1". A
// game with pending false must appear neither in a notification nor in the stored set.
battlenet::BattlenetGame bnet_game(std::string uid, std::string name, bool pending) {
    battlenet::BattlenetGame g;
    g.uid = std::move(uid);
    g.name = std::move(name);
    g.build_config = "cfg1";
    g.update_pending = pending;
    return g;
}

// Where the exit's stop cuts a pass off.
enum class Cut {
    none,
    // During the art download, which then ends without art.
    art,
    // During the Battle.net version requests, whose cancelled results leave every game out.
    battlenet_answers,
    // During them, and the Battle.net lookup's next wait throws, as every wait after the stop does.
    battlenet_throws,
};

// The fixture lives for one test and its state carries over from one run() to the next: the
// database keeps the announced set, while shown_, art_for_ and scans_ keep growing. Tests
// therefore compare totals, or note a size before a pass and look from there.
class UpdatePass : public ::testing::Test {
  protected:
    // Opened in the body, once home_ and clock_ exist. home_ is declared before db_, so the folder
    // is removed after the fixture has let go of its database.
    UpdatePass() { db_ = test_support::open_app_db(home_, clock_); }

    // Drives one whole pass on an event loop of its own and returns when the loop has no work
    // left. The cut picks the dependency that fires the stop from inside its own wait; with
    // Cut::none the signal is never emitted.
    void run(Cut cut = Cut::none) {
        boost::asio::io_context io;
        boost::asio::cancellation_signal exit_stop;
        // As the loop's stop: a terminal cancellation that comes from outside while the pass waits.
        auto wait_for_the_stop = [&]() -> boost::asio::awaitable<void> {
            // Posted, not emitted on the spot: the handler runs once the coroutine has suspended
            // on the timer below, so the cancellation meets a pending wait. Emitted directly, it
            // would come while the coroutine is still running, with no wait to end.
            boost::asio::post(io, [&] { exit_stop.emit(boost::asio::cancellation_type::terminal); });
            boost::asio::steady_timer request(io, std::chrono::hours(1));
            // The hour never elapses, as the cancellation ends the wait. as_tuple hands the error
            // back as a value, so this wait returns normally and the caller decides how the
            // cut-off step ends.
            co_await request.async_wait(boost::asio::as_tuple(boost::asio::use_awaitable));
        };
        // These callbacks hold references to locals of run(), such as io and cut, so nothing of
        // the pass may outlive this call. io.run() below finishes the coroutine before they go.
        const update_watch::PassDeps deps{
            *db_,
            runtime_,
            [this] {
                // Counted before the possible throw, so a failed scan counts as a scan too.
                ++scans_;
                if (scan_fails_) {
                    throw std::runtime_error("library folders unreadable");
                }
                return steam_;
            },
            [&]() -> boost::asio::awaitable<std::vector<battlenet::BattlenetGame>> {
                if (cut == Cut::battlenet_answers || cut == Cut::battlenet_throws) {
                    co_await wait_for_the_stop();
                    if (cut == Cut::battlenet_throws) {
                        // The coroutine is already cancelled here, and Asio by default throws from
                        // the next co_await in that state. The exception leaves the lookup before
                        // the empty list below is returned, which is what separates
                        // battlenet_throws from battlenet_answers.
                        co_await boost::asio::post(io, boost::asio::use_awaitable);
                    }
                    co_return std::vector<battlenet::BattlenetGame>{};
                }
                co_return bnet_;
            },
            [&](std::uint32_t app_id) -> boost::asio::awaitable<std::optional<std::filesystem::path>> {
                // Noted before the cut, so a download that the stop ends is listed as well.
                // Otherwise the path comes from the id: app 10 gives /art/10.jpg.
                art_for_.push_back(app_id);
                if (cut == Cut::art) {
                    co_await wait_for_the_stop();
                    co_return std::nullopt;
                }
                co_return std::filesystem::path("/art/" + std::to_string(app_id) + ".jpg");
            },
            [this](NotificationRequest request) { shown_.push_back(std::move(request)); },
            [this](std::string_view code, std::string_view module) { log_(code, module); },
            "com.example.lumenhaven-test",
            clock_};
        bool ended = false;
        threw_ = false;
        // co_spawn only queues the pass; it starts in io.run(). The slot bound to the completion
        // handler is how exit_stop reaches whatever the coroutine is waiting on at that moment.
        // The handler gets a null exception_ptr when the pass returned normally.
        boost::asio::co_spawn(
            io, update_watch::run_pass(deps),
            boost::asio::bind_cancellation_slot(exit_stop.slot(), [&](const std::exception_ptr& failure) {
                ended = true;
                threw_ = failure != nullptr;
            }));
        io.run();
        // The loop can also run dry with the pass still suspended, so its return alone proves
        // nothing. A fatal assertion in a helper leaves just the helper; the calling test goes on.
        ASSERT_TRUE(ended);
    }

    // shown_ gathers the notifications of all passes in a test. Passing its size from before a
    // pass gives the bodies that came after it.
    std::vector<std::string> shown_bodies(std::size_t from) const {
        std::vector<std::string> bodies;
        for (auto i = from; i < shown_.size(); ++i) {
            bodies.push_back(shown_[i].body);
        }
        return bodies;
    }

    // A failed read and a missing setting both come out as nullopt, so a comparison with expected
    // text fails in either case.
    std::optional<std::string> announced() {
        return settings::get(*db_, "update_notified").value_or(std::nullopt);
    }

    test_support::TempHome home_;
    test_support::FakeClock clock_;
    std::shared_ptr<db::Db> db_;
    runtime::Runtime runtime_{test_support::small_runtime()};
    test_support::RecordLog log_;
    std::vector<InstalledSteamGame> steam_;
    std::vector<battlenet::BattlenetGame> bnet_;
    std::vector<NotificationRequest> shown_;
    std::vector<std::uint32_t> art_for_;
    // Whether the last pass ended by an exception.
    bool threw_ = false;
    int scans_ = 0;
    bool scan_fails_ = false;
};

TEST_F(UpdatePass, EachPendingUpdateIsAnnouncedOnceAndTheSetFollowsWhatIsPending) {
    // The nameless third game must show up as "App 30" in the body, and the first game of the
    // batch supplies the picture.
    steam_ = {pending_game(10, "Alpha"), pending_game(20, "Beta"), pending_game(30, "")};
    run();
    ASSERT_EQ(shown_.size(), 1U);
    EXPECT_EQ(shown_[0].title, "3 game updates available");
    EXPECT_EQ(shown_[0].body, "Alpha, Beta, App 30");
    EXPECT_EQ(shown_[0].image, std::filesystem::path("/art/10.jpg"));
    EXPECT_EQ(shown_[0].url, "steam://open/downloads");
    EXPECT_EQ(shown_[0].app_id, "com.example.lumenhaven-test");
    EXPECT_EQ(announced(), R"(["10:100","20:100","30:100"])");

    // All three keys are in the stored set now, so the same scan yields nothing new and the set is
    // unchanged.
    run();
    EXPECT_EQ(shown_.size(), 1U);
    EXPECT_EQ(announced(), R"(["10:100","20:100","30:100"])");

    // Three keys are known and one is new. The summary covers the new one alone, hence the
    // singular title though four updates are pending.
    steam_.push_back(pending_game(40, "Delta"));
    run();
    ASSERT_EQ(shown_.size(), 2U);
    EXPECT_EQ(shown_[1].title, "Update available");
    EXPECT_EQ(shown_[1].body, "Delta");
    // Three passes, two downloads: the pass with nothing to announce asked for no art, and the
    // others asked for their first new game.
    EXPECT_EQ(art_for_, (std::vector<std::uint32_t>{10, 40}));
    EXPECT_EQ(announced(), R"(["10:100","20:100","30:100","40:100"])");

    steam_[0].state_flags = 4;  // Alpha finished updating
    run();
    EXPECT_EQ(shown_.size(), 2U);
    EXPECT_EQ(announced(), R"(["20:100","30:100","40:100"])");

    // The set holds "20:100" and the scan now yields "20:101". Keys are compared whole, so Beta is
    // announced a second time.
    steam_[1].build_id = 101;  // a newer build of Beta is pending: a new key
    run();
    ASSERT_EQ(shown_.size(), 3U);
    EXPECT_EQ(shown_[2].body, "Beta");
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(UpdatePass, BattlenetIsAnnouncedAfterSteamWithoutArtAndJoinsTheSet) {
    steam_ = {pending_game(10, "Alpha")};
    // StarCraft II is installed but not pending. Its absence from the body and from the set below
    // shows that the pass filters the list.
    bnet_ = {bnet_game("wow", "World of Warcraft", true), bnet_game("s2", "StarCraft II", false)};
    run();
    ASSERT_EQ(shown_.size(), 2U);
    EXPECT_EQ(shown_[0].url, "steam://open/downloads");
    EXPECT_EQ(shown_[1].title, "Battle.net: Update available");
    EXPECT_EQ(shown_[1].body, "World of Warcraft");
    EXPECT_EQ(shown_[1].image, std::nullopt);
    EXPECT_EQ(shown_[1].url, "battlenet://");
    EXPECT_EQ(announced(), R"(["10:100","bnet:wow:cfg1"])");
    run();
    EXPECT_EQ(shown_.size(), 2U);
}

TEST_F(UpdatePass, APassThatTheStopCutsOffKeepsWhatItShowedAndForgetsNothing) {
    // Alpha and World of Warcraft count as announced already, which leaves Beta and StarCraft II
    // as the new updates in each row.
    const std::string before = R"(["10:100","bnet:wow:cfg1"])";
    struct Row {
        std::string_view where;
        Cut cut;
        // What the cut-off pass shows, what the set holds after it, and what the next start shows.
        std::vector<std::string> shown;
        std::string kept;
        std::vector<std::string> shown_next;
    };
    // Beta's key goes in after the Steam keys, and the Battle.net key stays although the cut-off
    // lookup returned no games. Dropping it would announce World of Warcraft again at the next
    // start.
    const std::string with_beta = R"(["10:100","20:100","bnet:wow:cfg1"])";
    // Cut during the art, the pass has not shown Beta yet, so the set must stay as it was and the
    // next pass shows both games. Cut during the versions, Beta has been shown and must be stored,
    // even when the pass ends by an exception.
    const std::vector<Row> rows{
        {"art", Cut::art, {}, before, {"Beta", "StarCraft II"}},
        {"versions", Cut::battlenet_answers, {"Beta"}, with_beta, {"StarCraft II"}},
        {"versions, then a wait", Cut::battlenet_throws, {"Beta"}, with_beta, {"StarCraft II"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.where);
        // Puts the set back to the same start for each row, since the row before left all four
        // keys in it. shown_ is not reset, hence the offsets first and next.
        ASSERT_TRUE(settings::set(*db_, "update_notified", before, 1));
        steam_ = {pending_game(10, "Alpha"), pending_game(20, "Beta")};
        bnet_ = {bnet_game("wow", "World of Warcraft", true), bnet_game("s2", "StarCraft II", true)};
        const auto first = shown_.size();
        run(row.cut);
        EXPECT_EQ(threw_, row.cut == Cut::battlenet_throws);
        EXPECT_EQ(shown_bodies(first), row.shown);
        EXPECT_EQ(announced(), row.kept);

        const auto next = shown_.size();
        // An uncut pass over the same games stands for the next start. Whatever the cut-off pass
        // left unannounced appears here, and nothing it showed appears twice.
        run();
        EXPECT_EQ(shown_bodies(next), row.shown_next);
        EXPECT_EQ(announced(), R"(["10:100","20:100","bnet:wow:cfg1","bnet:s2:cfg1"])");
    }
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(UpdatePass, SwitchedOffNothingIsScannedShownOrWritten) {
    steam_ = {pending_game(10, "Alpha")};
    ASSERT_TRUE(settings::set(*db_, "update_notifications", "0", 1));
    // The text "kept" does two jobs: while the switch is off it proves that the set is not
    // rewritten, and after switching on it is a stored value that does not parse as a set.
    ASSERT_TRUE(settings::set(*db_, "update_notified", "kept", 1));
    run();
    EXPECT_EQ(scans_, 0);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(announced(), "kept");
    ASSERT_TRUE(settings::set(*db_, "update_notifications", "1", 1));
    run();
    EXPECT_EQ(scans_, 1);
    EXPECT_EQ(shown_.size(), 1U);  // an unreadable set announces everything
    EXPECT_EQ(announced(), R"(["10:100"])");
}

TEST_F(UpdatePass, AFailedScanDropsItsKeysAndAFailedWriteIsRecorded) {
    steam_ = {pending_game(10, "Alpha")};
    run();
    scan_fails_ = true;
    // The failed scan counts as no Steam games, so the set is written without Alpha's key. The
    // pass does not throw the failure on, and the exact log check further down shows that it
    // records nothing for it.
    run();
    EXPECT_EQ(announced(), "[]");
    scan_fails_ = false;
    // The passes above have already stored the setting, so the next write updates an existing row
    // and fires this trigger. ABORT undoes that statement, leaving "[]" in place, while reads and
    // other settings keep working.
    const auto refused = db_->with([](db::Connection& c) {
        return c.exec(
            "CREATE TRIGGER refuse_set BEFORE UPDATE ON settings WHEN NEW.key = 'update_notified' "
            "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    });
    ASSERT_TRUE(refused);
    run();
    // With the scan working again, "10:100" is missing from the stored "[]", so Alpha is shown a
    // second time. The notification goes out even though the set cannot be saved.
    EXPECT_EQ(shown_.size(), 2U);
    EXPECT_EQ(announced(), "[]");
    EXPECT_EQ(log_.lines(), (Lines{{"update_notified_write_error", "update_watch"}}));
    run();  // still unrecorded in the set, so announced again
    EXPECT_EQ(shown_.size(), 3U);
}

}  // namespace
