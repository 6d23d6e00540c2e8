// The poll watcher: which polls give an invitation or a result, what one pass sends and shows, how the
// announced list grows, and the loop that start-up runs.

#include "polls/watcher.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/notifier.h"
#include "polls/notices.h"
#include "polls_fixture.h"
#include "runtime/async/clock.h"
#include "runtime/async/component.h"
#include "settings/store.h"
#include "support/fake_clock.h"
#include "support/fake_notification_server.h"
#include "support/fake_notifier.h"
#include "support/fake_opener.h"
#include "support/run_awaitable.h"
#include "update_watch/notify.h"

namespace polls_test {
namespace {

using namespace std::chrono_literals;

// Unix time in seconds. Polls carry closedAt in milliseconds, so tests multiply this by 1000 when
// they build one; NoticeDeps and the fake clock take it as it is.
constexpr std::int64_t kNow = 1'700'000'000;
const std::string kPage = "https://web.example/lumenhaven/polls";
const std::string kFriend = "76561198000000002";

// Pads to 32 lowercase hex digits, the length of a real poll id, so the buffer needs 33 chars with
// the terminator. id(255) is thirty zeros followed by "ff".
std::string id(int n) {
    char text[33];
    std::snprintf(text, sizeof text, "%032x", n);
    return text;
}

// A poll that earns kUser an invitation as it stands: open, made by someone else, kUser among the
// invitees. Tests spoil one field at a time from here. Only kFriend has an entry in people, so
// another creator has no name to show.
nlohmann::json open_poll(const std::string& poll_id, const std::string& creator = kFriend) {
    return {{"pollId", poll_id},
            {"title", "Friday"},
            {"status", "open"},
            {"creatorSteamId", creator},
            {"invitees", {"76561198000000009", kUser}},
            {"people", {{kFriend, {{"name", "Alyx"}}}}}};
}

// A poll that earns a result when closed_ms is recent. The leader is an app id looked up among the
// options: 440 gives "Gamma", 10 gives "Other", and any other number matches no option.
nlohmann::json closed_poll(const std::string& poll_id, std::int64_t closed_ms, std::uint64_t leader = 440) {
    return {{"pollId", poll_id},
            {"title", "Friday"},
            {"status", "closed"},
            {"closedAt", closed_ms},
            {"leader", leader},
            {"options", {{{"appId", 10}, {"name", "Other"}}, {{"appId", 440}, {"name", "Gamma"}}}}};
}

// Joins the keys in the order given, so one string comparison checks which notices came out, how
// many, and in what order.
std::string keys_of(const std::vector<polls::PendingNotice>& notices) {
    std::string out;
    for (const auto& n : notices) {
        out += (out.empty() ? "" : " ") + n.key;
    }
    return out;
}

// The polls stand in the list out of id order, 9 before 4, and the expected keys follow the list,
// so this also pins that notices keep the service's order. Malformed fields split into two kinds:
// some drop the poll, others only change the wording.
TEST(PollNotices, InvitationsGoOnlyToInviteesOfOpenPollsThatOthersCreated) {
    const std::set<std::uint32_t> installed;
    const polls::NoticeDeps deps{kUser, installed, kNow, kPage};
    // kUser is still among the invitees here, so only being the creator rules this poll out.
    auto own = open_poll(id(1), kUser);
    auto not_invited = open_poll(id(2));
    not_invited["invitees"] = {"76561198000000009"};
    auto closed = open_poll(id(3));
    closed["status"] = "closed";
    auto untitled = open_poll(id(4));
    // A title of the wrong type does not cost the invitation; the text falls back to "Game night".
    untitled["title"] = 7;
    untitled["creatorSteamId"] = "76561198000000077";  // not among people
    auto nameless_creator = open_poll(id(5));
    nameless_creator["people"][kFriend]["name"] = nullptr;
    auto invitees_not_list = open_poll(id(6));
    // A bare string equal to the user's id is not a list of invitees, so it must not count as a
    // match.
    invitees_not_list["invitees"] = kUser;
    auto no_creator = open_poll(id(7));
    // Without a creator the poll cannot be the user's own, so the invitation stands and names "A
    // friend".
    no_creator.erase("creatorSteamId");
    auto numeric_id = open_poll("x");
    numeric_id["pollId"] = 8;

    // The bare 42 checks that an entry which is not an object is passed over without losing the
    // entries after it.
    const nlohmann::json list = {own,        not_invited, closed,           open_poll(id(9)),
                                 untitled,   42,          nameless_creator, invitees_not_list,
                                 no_creator, numeric_id};
    const auto notices = polls::pending_notices(list, deps);
    ASSERT_EQ(keys_of(notices),
              "invite:" + id(9) + " invite:" + id(4) + " invite:" + id(5) + " invite:" + id(7));
    EXPECT_EQ(notices[0],
              (polls::PendingNotice{"invite:" + id(9), "Alyx invited you to Friday",
                                    "Suggest games and vote in Lumenhaven.", kPage + "/" + id(9)}));
    EXPECT_EQ(notices[1].title, "A friend invited you to Game night");
    EXPECT_EQ(notices[2].title, "A friend invited you to Friday");
    EXPECT_EQ(notices[3].title, "A friend invited you to Friday");
}

// Each case departs from a result that would be shown. The installed set holds only 440, so a win
// by 440 gives the "have" text and a win by 10 the "lack" text.
TEST(PollNotices, ResultsComeForTwoDaysAfterClosingWhenTheLeaderIsAnOption) {
    const std::set<std::uint32_t> installed{440};
    const polls::NoticeDeps deps{kUser, installed, kNow, kPage};
    // The window includes its last second. 1,700,000,000 - 172,800 = 1,699,827,200 s; with 999 ms
    // added the closing time still cuts to that second, an age of exactly 172,800, and is shown.
    // One second older is not.
    const std::int64_t two_days = 172800;
    struct Case {
        std::string what;
        nlohmann::json poll;
        std::string title;  // empty: no result
        std::string body = "";
    };
    const std::string have = "You have it installed. Ready to play.";
    const std::string lack = "You don't have it installed yet; install it before the session.";
    auto float_closed = closed_poll(id(1), 0);
    // Ten seconds ago would be well inside the window, so it is the floating-point type alone that
    // rules this poll out.
    float_closed["closedAt"] = (kNow - 10) * 1000.0;
    // Option 0 is app 10, the same app that leads here, so the winner is found but has no name and
    // the title says "A game".
    auto nameless = closed_poll(id(1), kNow * 1000, 10);
    nameless["options"][0].erase("name");
    auto still_open = closed_poll(id(1), kNow * 1000);
    still_open["status"] = "open";
    auto negative_leader = closed_poll(id(1), kNow * 1000);
    negative_leader["leader"] = -1;
    auto untitled = closed_poll(id(1), kNow * 1000);
    untitled.erase("title");
    const std::vector<Case> cases = {
        {"installed winner", closed_poll(id(1), kNow * 1000), "Friday: Gamma won", have},
        {"winner not installed", closed_poll(id(1), kNow * 1000, 10), "Friday: Other won", lack},
        // Milliseconds are cut to seconds before the window is measured.
        {"172800 s ago", closed_poll(id(1), (kNow - two_days) * 1000 + 999), "Friday: Gamma won", have},
        {"172801 s ago", closed_poll(id(1), (kNow - two_days - 1) * 1000), ""},
        {"closed in the future", closed_poll(id(1), (kNow + 60) * 1000), "Friday: Gamma won", have},
        {"float closedAt", float_closed, ""},
        {"leader without option", closed_poll(id(1), kNow * 1000, 99), ""},
        {"option without a name", nameless, "Friday: A game won", lack},
        {"not closed", still_open, ""},
        {"negative leader", negative_leader, ""},
        {"no title", untitled, "Game night: Gamma won", have},
    };
    for (const auto& c : cases) {
        const auto notices = polls::pending_notices(nlohmann::json::array({c.poll}), deps);
        // An empty title marks a case with no notice, and its body is not looked at.
        if (c.title.empty()) {
            EXPECT_TRUE(notices.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(notices.size(), 1U) << c.what;
        EXPECT_EQ(notices[0].key, "result:" + id(1)) << c.what;
        EXPECT_EQ(notices[0].title, c.title) << c.what;
        EXPECT_EQ(notices[0].body, c.body) << c.what;
    }
}

// An id is percent-encoded before it joins the page address. Left raw, "/" would add path
// segments, "?" would start a query and "#" a fragment. Dots stay as they are, since without a
// slash beside them they do not form a ".." segment.
TEST(PollNotices, APollIdFromTheServiceStaysOneSegmentOfTheLink) {
    EXPECT_EQ(polls::poll_link(kPage, id(255)), kPage + "/" + id(255));
    EXPECT_EQ(polls::poll_link(kPage, "../../evil?x=1#y"), kPage + "/..%2F..%2Fevil%3Fx%3D1%23y");
    EXPECT_EQ(polls::poll_link(kPage, "a b"), kPage + "/a%20b");
}

// Only neighbours are compared. "a b" followed by "b c c a" makes a b b c c a, which shrinks to a
// b c a: the second "a" stays because other keys lie between the two.
TEST(PollNotices, TheAnnouncedListDropsConsecutiveRepeatsAndKeepsTheNewest200) {
    const auto notice = [](std::string key) { return polls::PendingNotice{std::move(key), "", "", ""}; };
    EXPECT_EQ(polls::next_notified({"a", "b"}, {notice("b"), notice("c"), notice("c"), notice("a")}),
              R"(["a","b","c","a"])");
    EXPECT_EQ(polls::next_notified({}, {}), "[]");

    // 199 stored keys and 2 new ones make 201, one over the limit. The oldest, k0, goes, which
    // leaves k1 at the front and y at the back.
    std::vector<std::string> stored;
    for (int i = 0; i < 199; ++i) {
        stored.push_back("k" + std::to_string(i));
    }
    const auto grown = nlohmann::json::parse(polls::next_notified(stored, {notice("x"), notice("y")}));
    ASSERT_EQ(grown.size(), 200U);
    EXPECT_EQ(grown.front(), "k1");
    EXPECT_EQ(grown.back(), "y");

    // No value, broken JSON, an object and a list with a non-string element all read as "no list",
    // which differs from an empty list: a pass without a list shows nothing. Repeats survive
    // reading, since only writing drops them.
    EXPECT_EQ(polls::parse_notified(std::nullopt), std::nullopt);
    EXPECT_EQ(polls::parse_notified(std::string("not json")), std::nullopt);
    EXPECT_EQ(polls::parse_notified(std::string(R"(["a",1])")), std::nullopt);
    EXPECT_EQ(polls::parse_notified(std::string(R"({"a":1})")), std::nullopt);
    EXPECT_EQ(polls::parse_notified(std::string(R"(["a","a"])")), (std::vector<std::string>{"a", "a"}));
}

// The watcher's clock, counting its reads: a pass reads it once, after its request and scan and only when
// no stop reached it meanwhile, so the count is the passes that ran to their end.
class PassCountingClock final : public runtime::Clock {
  public:
    // Keeps a reference, so the wrapped clock must outlive this one.
    explicit PassCountingClock(const runtime::Clock& clock) : clock_(clock) {}
    [[nodiscard]] std::int64_t unix_now() const override {
        // The loop reads the clock while the test's own thread sleeps and later reads the count,
        // hence an atomic; it is mutable because the interface's method is const.
        ++reads_;
        return clock_.unix_now();
    }
    // Not counted: only wall-clock reads mark a pass.
    [[nodiscard]] std::chrono::steady_clock::time_point monotonic_now() const override {
        return clock_.monotonic_now();
    }
    [[nodiscard]] std::size_t passes() const { return reads_.load(); }

  private:
    const runtime::Clock& clock_;
    mutable std::atomic<std::size_t> reads_{0};
};

// One watcher pass at a time over the test world, with the notifications it shows kept.
class PollWatcher : public PollWorld {
  protected:
    // Runs one pass to its end before returning, so tests can check the shown notices and the
    // stored list straight afterwards. The lambdas look up scan_ and notify_ when called, so a
    // test may replace either before calling this.
    void pass() {
        const polls::PassDeps deps{*world_.db,
                                   product_,
                                   [this] { return scan_(); },
                                   [this](update_watch::NotificationRequest r) { notify_(std::move(r)); },
                                   "com.example.lumenhaven-test",
                                   kPage,
                                   clock_};
        (void)test_support::run_awaitable([&]() -> boost::asio::awaitable<bool> {
            // The coroutine borrows deps and the temporary lambda around it by reference. Both
            // last until the run_awaitable call is over, so the pass has to finish inside that
            // call.
            co_await polls::run_pass(deps);
            co_return true;
        }());
    }
    // Sets the standing answer for the list; a later call takes its place for the following
    // passes.
    void serve(const nlohmann::json& list) {
        world_.product.reply("GET", "/lumenhaven/polls", 200, list.dump());
    }
    [[nodiscard]] std::size_t list_requests() const {
        return world_.product.requests("GET", "/lumenhaven/polls").size();
    }
    // Folds two layers into one: a read without a result and a setting that was not written both
    // give nullopt. Tests can thus tell "no list yet" from the stored text "[]".
    [[nodiscard]] std::optional<std::string> notified() const {
        const auto stored = settings::get(*world_.db, polls::kNotifiedSetting);
        return stored ? *stored : std::nullopt;
    }
    [[nodiscard]] std::vector<std::string> shown_titles() const {
        std::vector<std::string> titles;
        for (const auto& r : shown_) {
            titles.push_back(r.title);
        }
        return titles;
    }

    test_support::FakeClock clock_{kNow};
    // world_ belongs to the base class, so it is already built when this initializer runs.
    morvaine_api::ProductDeps product_ = world_.product_deps();
    // Reports 440 alone as fully installed, so results won by 440 read as ready to play and those
    // won by 10 as not installed.
    std::function<std::vector<steam_local::InstalledSteamGame>()> scan_ = [] {
        steam_local::InstalledSteamGame game;
        game.app_id = 440;
        game.fully_installed = true;
        return std::vector<steam_local::InstalledSteamGame>{game};
    };
    std::vector<update_watch::NotificationRequest> shown_;
    std::function<void(update_watch::NotificationRequest)> notify_ =
        [this](update_watch::NotificationRequest r) { shown_.push_back(std::move(r)); };
};

// The token and a pending invitation are there from the start, so the two silent passes can only
// be due to the missing user and the switched-off setting.
TEST_F(PollWatcher, NothingIsAskedWhileNotificationsAreOffOrNobodyIsSignedIn) {
    store_token();
    serve(nlohmann::json::array({open_poll(id(1))}));
    pass();  // no user
    sign_in();
    ASSERT_TRUE(settings::set(*world_.db, "update_notifications", "0", 1));
    pass();
    EXPECT_EQ(list_requests(), 0U);
    EXPECT_EQ(notified(), std::nullopt);

    ASSERT_TRUE(settings::set(*world_.db, "update_notifications", "1", 1));
    pass();
    EXPECT_EQ(list_requests(), 1U);
    // The invitation is pending, but no announced list was stored yet, so this first real pass
    // only remembers it.
    EXPECT_TRUE(shown_.empty());
}

TEST_F(PollWatcher, AFreshInstallRemembersWhatIsPendingAndLaterAnnouncesEachNewNoticeOnce) {
    store_token();
    sign_in();
    serve(nlohmann::json::array({open_poll(id(1)), closed_poll(id(2), kNow * 1000)}));
    pass();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(notified(), R"(["invite:)" + id(1) + R"(","result:)" + id(2) + R"("])");

    // Polls 1 and 2 are already in the stored list, so only 3 and 4 are new. Poll 4 is won by app
    // 10, which the scan does not report.
    serve(nlohmann::json::array({open_poll(id(1)), closed_poll(id(2), kNow * 1000), open_poll(id(3)),
                                 closed_poll(id(4), kNow * 1000, 10)}));
    pass();
    ASSERT_EQ(shown_.size(), 2U);
    EXPECT_EQ(shown_[0].title, "Alyx invited you to Friday");
    EXPECT_EQ(shown_[0].body, "Suggest games and vote in Lumenhaven.");
    EXPECT_EQ(shown_[0].url, kPage + "/" + id(3));
    EXPECT_EQ(shown_[0].app_id, "com.example.lumenhaven-test");
    EXPECT_EQ(shown_[0].image, std::nullopt);
    EXPECT_EQ(shown_[1].title, "Friday: Other won");
    EXPECT_EQ(shown_[1].body, "You don't have it installed yet; install it before the session.");

    // Still pending on the next passes: never shown again.
    pass();
    pass();
    EXPECT_EQ(shown_.size(), 2U);
    EXPECT_EQ(list_requests(), 4U);
    // Consecutive repeats are dropped only where they meet: the list holds each pass's keys in turn.
    const auto stored = nlohmann::json::parse(notified().value());
    // Nothing is dropped here: each pass's keys start with the invitation to poll 1, while the
    // list before them ends with a result, so no equal keys touch. That gives 14.
    EXPECT_EQ(stored.size(), 2U + 4U + 4U + 4U);
}

// A damaged list is handled like a missing one: what is pending gets recorded without being shown,
// so the user is not flooded with old notices.
TEST_F(PollWatcher, AnUnreadableAnnouncedListShowsNothingAndIsReplaced) {
    store_token();
    sign_in();
    ASSERT_TRUE(settings::set(*world_.db, polls::kNotifiedSetting, "{broken", 1));
    serve(nlohmann::json::array({open_poll(id(1))}));
    pass();
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(notified(), R"(["invite:)" + id(1) + R"("])");
}

TEST_F(PollWatcher, FailuresEndThePassQuietlyAndRecordNothing) {
    sign_in();
    // With a readable empty list in place, a pass that wrongly got through would show or record
    // something; without it, the first-pass silence could hide that.
    ASSERT_TRUE(settings::set(*world_.db, polls::kNotifiedSetting, "[]", 1));
    pass();  // no device token
    store_token();
    // A server error, a refused token, a body that is not JSON, and JSON that is an object where a
    // list is expected.
    for (const auto& reply : std::vector<test_support::FakeResponse>{{.status = 500},
                                                                     {.status = 401},
                                                                     {.status = 200, .body = "<html>"},
                                                                     {.status = 200, .body = "{}"}}) {
        world_.product.script("GET", "/lumenhaven/polls", {reply});
        pass();
    }
    // Four replies, four requests: the pass without a device token ended before asking the
    // service.
    EXPECT_EQ(list_requests(), 4U);
    EXPECT_TRUE(shown_.empty());
    EXPECT_EQ(notified(), "[]");
    EXPECT_TRUE(log().empty());
}

TEST_F(PollWatcher, AfterManyPassesTheListHoldsAtMost200Keys) {
    store_token();
    sign_in();
    ASSERT_TRUE(settings::set(*world_.db, polls::kNotifiedSetting, "[]", 1));
    nlohmann::json list = nlohmann::json::array();
    // The served list grows and is not reset: 90, 180, then 270 polls. After the second pass 90 +
    // 180 = 270 keys are cut to 200, which still include every key of the first round, so only the
    // new 90 are shown each time.
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 90; ++i) {
            list.push_back(open_poll(id(round * 100 + i)));
        }
        serve(list);
        pass();
        EXPECT_LE(nlohmann::json::parse(notified().value()).size(), 200U);
    }
    // 90 new invitations a pass, each shown once.
    EXPECT_EQ(shown_.size(), 270U);
    const auto stored = nlohmann::json::parse(notified().value());
    EXPECT_EQ(stored.size(), 200U);
    EXPECT_EQ(stored.back(), "invite:" + id(289));
}

TEST_F(PollWatcher, TheLoopWaitsItsDelayShowsThroughTheNotificationThreadsAndStopsAtTheExit) {
    store_token();
    sign_in();
    // An empty list rather than none, so the first pass announces the invitation instead of only
    // remembering it.
    ASSERT_TRUE(settings::set(*world_.db, polls::kNotifiedSetting, "[]", 1));
    serve(nlohmann::json::array({open_poll(id(1))}));
    auto notifier = std::make_shared<test_support::FakeNotifier>();
    auto notifications = std::make_shared<const update_watch::Notifications>(
        update_watch::Notifications{notifier, nullptr, [](std::string_view, std::string_view) {}});
    // Declared before the component list, so it is destroyed after the watcher that reads it.
    const PassCountingClock counting(clock_);
    runtime::ComponentList components;
    auto& threads = components.add(std::make_unique<update_watch::NotificationThreads>(notifications));
    components.add(polls::spawn_watcher(
        world_.db, polls::WatchDeps{product_, threads, "app.id", scan_, counting}, 20ms));
    // Taken before the start, so the measured time covers the whole initial delay and the 20 ms
    // lower bound holds on a slow machine too.
    const auto started = std::chrono::steady_clock::now();
    components.start();
    // Waits up to 500 × 10 ms = 5 s, and leaves as soon as the notification appears.
    for (int i = 0; i < 500 && notifier->shown().empty(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_GE(std::chrono::steady_clock::now() - started, 20ms);
    EXPECT_TRUE(components.stop(30s).empty());
    const auto shown = notifier->shown();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].title, "Alyx invited you to Friday");
    // Later passes ran too, and found nothing new to show.
    const auto passes = counting.passes();
    // Taken after the stop, as the baseline for the checks below.
    const auto requests = list_requests();
    EXPECT_GE(passes, 1U);
    // Five delays later no pass has run since the stop. The server may still read the request that the stop
    // cut off on its way (a loaded server reads it late), never one more.
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(counting.passes(), passes) << "a pass ran after the stop";
    EXPECT_LE(list_requests(), requests + 1) << "a request was sent after the stop";
}

// The real notification path on a private session bus (with-private-bus.sh) against the fake notification
// server; in the plain run it skips itself.
class PollsOnDbus : public PollWatcher {
  protected:
    void SetUp() override {
        // Only the variable's presence counts, not its value. Skipping in SetUp keeps the test
        // body from running, so nothing touches the desktop's own bus.
        if (std::getenv("LUMENHAVEN_TEST_PRIVATE_BUS") == nullptr) {
            GTEST_SKIP() << "needs the private session bus of with-private-bus.sh";
        }
    }
};

TEST_F(PollsOnDbus, AClickOnAnInvitationOpensThePollsLinkWithItsIdAsOneSegment) {
    store_token();
    sign_in();
    ASSERT_TRUE(settings::set(*world_.db, polls::kNotifiedSetting, "[]", 1));
    serve(nlohmann::json::array({open_poll("../x?y#z")}));
    // Must exist before the pass, so that the notification finds a server to answer it.
    test_support::FakeNotificationServer server(false);
    auto opener = std::make_shared<test_support::FakeOpener>();
    // Handed over by reference below, so it is declared before the threads that may write to it.
    test_support::RecordLog log;
    update_watch::NotificationThreads threads(std::make_shared<const update_watch::Notifications>(
        update_watch::Notifications{platform::system_notifier("Lumenhaven"), opener, std::ref(log)}));
    // Replaces the collector that fills shown_, so pass() now sends its notices through the real
    // threads.
    notify_ = [&threads](update_watch::NotificationRequest r) { threads.notify(std::move(r)); };
    pass();

    // The notification is sent from another thread, so the call has to arrive before its id can be
    // used for the click.
    ASSERT_TRUE(server.wait_for_calls(1));
    const auto call = server.calls().at(0);
    EXPECT_EQ(call.summary, "Alyx invited you to Friday");
    EXPECT_EQ(call.body, "Suggest games and vote in Lumenhaven.");
    EXPECT_EQ(call.hints.count("image-path"), 0U);
    // "default" is the action a desktop reports when the notification itself is clicked.
    server.emit_action(call.id, "default");
    // Waits for the thread that handles the click; reading opener->opened before it ends could
    // miss the link.
    EXPECT_TRUE(threads.join(std::chrono::steady_clock::now() + 10s));
    EXPECT_EQ(opener->opened, std::vector<std::string>{kPage + "/..%2Fx%3Fy%23z"});
    EXPECT_TRUE(log.lines().empty());
    threads.stop();
}

}  // namespace
}  // namespace polls_test
