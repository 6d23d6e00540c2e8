// Desktop notifications over a private session bus (with-private-bus.sh), against the fake notification
// server: what Notify carries, which signals count as a click, and when the waiting thread ends, also
// against a server or a bus that never answers.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <iostream>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/fd.h"
#include "platform/notifier.h"
#include "support/fake_app.h"
#include "support/fake_notification_server.h"
#include "support/fake_opener.h"
#include "support/temp_home.h"
#include "update_watch/notify.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::pair<std::string, std::string>>;

// Shows notifications through the real notifier on a thread of their own and watches that thread's
// end through a future, while opener_ and log_ record what it did. Without the environment
// variable SetUp skips the test, so no test body sends anything to the bus of a desktop session.
class NotificationsOnDbus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("LUMENHAVEN_TEST_PRIVATE_BUS") == nullptr) {
            GTEST_SKIP() << "needs the private session bus of with-private-bus.sh";
        }
    }

    // Shows one notification on a thread of its own, as notify() does, with a handle on its end.
    std::future<void> show(update_watch::NotificationRequest request, std::stop_token stop = {}) {
        // The lambda uses notifications_ through `this`, so the thread must end before the fixture
        // does. A future from std::async waits in its destructor, which keeps this true when a
        // failed assertion returns early.
        return std::async(std::launch::async, [this, request = std::move(request), stop = std::move(stop)] {
            update_watch::show_notification(notifications_, request, stop);
        });
    }

    // Returns as soon as the thread ends, so the long default costs time only on failure. Tests
    // that expect false pass a short time, since they wait it out in full.
    static bool ended(std::future<void>& thread, std::chrono::milliseconds within = 10s) {
        return thread.wait_for(within) == std::future_status::ready;
    }

    std::shared_ptr<test_support::FakeOpener> opener_ = std::make_shared<test_support::FakeOpener>();
    test_support::RecordLog log_;
    // std::ref makes the lines land in the fixture's log_ and not in a copy. opener_ and log_ are
    // declared earlier because this initialiser uses them.
    update_watch::Notifications notifications_{platform::system_notifier("Lumenhaven"), opener_,
                                               std::ref(log_)};
};

TEST_F(NotificationsOnDbus, NotifyCarriesTheTextsTheImageAndTheDefaultAction) {
    // The same body is sent to a server with markup and one without: the first must receive it
    // escaped, the second exactly as written.
    for (const bool markup : {false, true}) {
        test_support::FakeNotificationServer server(markup);
        auto thread = show({"com.example.lumenhaven", "2 game updates available", "<b>Tom & Jerry</b>",
                            "/cache dir/notification-art/570.jpg", "steam://open/downloads"});
        // The call arrives from another thread, and at(0) below would throw on an empty list, so
        // the wait has to come first.
        ASSERT_TRUE(server.wait_for_calls(1));
        const auto call = server.calls().at(0);
        EXPECT_EQ(call.app_name, "Lumenhaven");
        EXPECT_EQ(call.replaces_id, 0U);
        EXPECT_EQ(call.app_icon, "");
        EXPECT_EQ(call.summary, "2 game updates available");
        EXPECT_EQ(call.body, markup ? "&lt;b&gt;Tom &amp; Jerry&lt;/b&gt;" : "<b>Tom & Jerry</b>");
        EXPECT_EQ(call.actions, (std::vector<std::string>{"default", "Open"}));
        EXPECT_EQ(call.hints, (std::map<std::string, std::string>{
                                  {"desktop-entry", "com.example.lumenhaven"},
                                  {"image-path", "file:///cache%20dir/notification-art/570.jpg"}}));
        EXPECT_EQ(call.expire_timeout, -1);
        // Closing ends the thread but is no click, which is why the opener must still be empty
        // after both rounds.
        server.emit_closed(call.id, 2);
        EXPECT_TRUE(ended(thread));
    }
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(NotificationsOnDbus, OnlyTheServersDefaultActionForOurIdOpensTheLink) {
    test_support::FakeNotificationServer server(false);
    auto thread =
        show({"com.example.lumenhaven", "Update available", "Dota 2", std::nullopt, "battlenet://"});
    ASSERT_TRUE(server.wait_for_calls(1));
    const auto id = server.calls().at(0).id;
    // The id and the action are both right here, so the sender is the only ground for ignoring
    // this signal.
    test_support::spoof_action_invoked(id, "default");
    server.emit_action(id + 1, "default");  // another notification's click
    server.emit_action(id, "settings");     // another action
    // None of the three signals above may end the wait. The matching one below then does, which
    // shows that the thread was still listening and had not merely missed them.
    EXPECT_FALSE(ended(thread, 300ms));
    EXPECT_TRUE(opener_->opened.empty());
    server.emit_action(id, "default");
    EXPECT_TRUE(ended(thread));
    EXPECT_EQ(opener_->opened, std::vector<std::string>{"battlenet://"});
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(NotificationsOnDbus, ASpoofedClickIsIgnoredAndTheThreadEndsWhenTheServerLeaves) {
    test_support::FakeNotificationServer server(true);
    auto thread = show(
        {"com.example.lumenhaven", "Update available", "Dota 2", std::nullopt, "steam://open/downloads"});
    ASSERT_TRUE(server.wait_for_calls(1));
    test_support::spoof_action_invoked(server.calls().at(0).id, "default");
    EXPECT_FALSE(ended(thread, 300ms));
    // Once the server is gone no click or close can come from it, so its leaving must end the wait
    // by itself, and without opening the link.
    server.leave();
    EXPECT_TRUE(ended(thread));
    EXPECT_TRUE(opener_->opened.empty());
}

TEST_F(NotificationsOnDbus, AStopRequestEndsTheWaitWithoutOpening) {
    test_support::FakeNotificationServer server(true);
    std::stop_source stop;
    auto thread = show({"com.example.lumenhaven", "Update available", "Dota 2", std::nullopt, "battlenet://"},
                       stop.get_token());
    ASSERT_TRUE(server.wait_for_calls(1));
    // Shows that the thread is still waiting before the stop, so that its end below can be put
    // down to the stop.
    EXPECT_FALSE(ended(thread, 300ms));
    stop.request_stop();
    EXPECT_TRUE(ended(thread));
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_TRUE(log_.lines().empty());
}

// A server that hung: whichever of its calls the notifier waits on, the stop ends it at once, and a stop is
// no failure to record.
TEST_F(NotificationsOnDbus, AStopEndsTheWaitOnAServerThatNeverAnswers) {
    using Answers = test_support::FakeNotificationServer::Answers;
    // With `none` the notifier hangs at its first question, GetCapabilities; with `all_but_notify`
    // it gets past that and hangs in Notify. Each round thus stops a different pending call.
    for (const auto answers : {Answers::none, Answers::all_but_notify}) {
        const char* waiting_on = answers == Answers::none ? "GetCapabilities" : "Notify";
        test_support::FakeNotificationServer server(true, answers);
        std::stop_source stop;
        auto thread =
            show({"com.example.lumenhaven", "Update available", "Dota 2", std::nullopt, "battlenet://"},
                 stop.get_token());
        // Waits until the server has received the call in question, so the stop arrives while the
        // reply is outstanding and not before the call was made.
        ASSERT_TRUE(answers == Answers::none ? server.wait_for_capability_queries(1)
                                             : server.wait_for_calls(1))
            << waiting_on;
        EXPECT_FALSE(ended(thread, 300ms)) << waiting_on << " is never answered";
        const auto asked = std::chrono::steady_clock::now();
        stop.request_stop();
        // Tighter than the default of ended(), so a thread that ends only after some long timeout
        // of its own does not count as stopped.
        EXPECT_TRUE(ended(thread, 1500ms)) << "the stop during " << waiting_on;
        std::cout << "the stop during " << waiting_on << " ended the thread after "
                  << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                           asked)
                         .count()
                  << " ms\n";
    }
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(NotificationsOnDbus, NoServerIsRecordedAsANotifyError) {
    auto thread =
        show({"com.example.lumenhaven", "Update available", "Dota 2", std::nullopt, "battlenet://"});
    EXPECT_TRUE(ended(thread));
    // No fake server was started, so the failure must be recorded. Comparing the whole list also
    // demands that it is recorded exactly once.
    EXPECT_EQ(log_.lines(), (Lines{{"update_notify_error", "update_watch"}}));
}

// Uses no fixture, because the bus address is passed in explicitly; the test therefore runs
// without the private session bus.
TEST(Notifications, NoBusIsANotifyError) {
    const auto notifier = platform::system_notifier("Lumenhaven", "unix:path=/nonexistent/bus");
    const auto shown = notifier->show({"com.example.lumenhaven", "t", "b", std::nullopt}, {});
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), platform::NotifyError::no_bus);
}

// A session bus that hung: a socket that takes the connection and never says a word.
class SilentBus {
  public:
    SilentBus() : dir_(test_support::make_temp_dir("silent-bus")) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = (dir_ / "bus").string();
        // The address was zeroed and at most one byte less than the field is copied, so the path
        // stays null-terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        // Listening is enough for a client to connect: the kernel queues the connection in the
        // backlog although accept() is never called, and the client then waits for an answer to
        // its first bytes. The result is stored for the test to check, since a fatal gtest
        // assertion cannot be used in a constructor.
        listening_ =
            socket_.open() &&
            ::bind(socket_.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(socket_.get(), 4) == 0;
        address_ = "unix:path=" + path;
    }
    ~SilentBus() { std::filesystem::remove_all(dir_); }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;

    [[nodiscard]] bool listening() const { return listening_; }
    [[nodiscard]] const std::string& address() const { return address_; }

  private:
    std::filesystem::path dir_;
    // Runs before the constructor's body, which can therefore bind the socket straight away.
    platform::Fd socket_{::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)};
    bool listening_ = false;
    std::string address_;
};

TEST(Notifications, AStopEndsTheWaitOnABusThatNeverAnswers) {
    const SilentBus bus;
    ASSERT_TRUE(bus.listening());
    const auto notifier = platform::system_notifier("Lumenhaven", bus.address());
    std::stop_source stop;
    // The token is copied into the lambda but the notifier is only referenced. `shown` is declared
    // after it and so is destroyed first, waiting for the thread while the notifier still exists.
    auto shown = std::async(std::launch::async, [&notifier, token = stop.get_token()] {
        return notifier->show({"com.example.lumenhaven", "t", "b", std::nullopt}, token);
    });
    EXPECT_EQ(shown.wait_for(300ms), std::future_status::timeout) << "the bus never answers";
    stop.request_stop();
    // Fatal on purpose: get() below would block for as long as the call hangs.
    ASSERT_EQ(shown.wait_for(1500ms), std::future_status::ready) << "the stop ends the wait";
    const auto response = shown.get();
    ASSERT_TRUE(response) << "a stop is no failure";
    // A stop comes back as the value `closed`, not as an error, so it looks like a notification
    // that went away without a click.
    EXPECT_EQ(*response, platform::NotificationResponse::closed);
}

TEST(Notifications, ImageUrisAndMarkupEscaping) {
    // Escaping works on UTF-8 bytes, so ü becomes the two escapes %C3%BC. An unescaped # or ?
    // would start a fragment or a query and cut the path short, while the slashes stay as
    // separators.
    EXPECT_EQ(platform::file_uri("/a b/ü#?.png"), "file:///a%20b/%C3%BC%23%3F.png");
    // The ampersand of an existing entity is escaped again, so &amp; becomes &amp;amp; and is
    // displayed as the text that was passed in. Double quotes are left alone.
    EXPECT_EQ(platform::escape_markup("<a href=\"x\">&amp;</a>"), "&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;");
}

}  // namespace
