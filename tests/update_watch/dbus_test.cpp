// Desktop notifications over a private session bus (with-private-bus.sh), against the fake notification
// server: what Notify carries, which signals count as a click, and when the waiting thread ends.
#include <chrono>
#include <cstdlib>
#include <future>
#include <stop_token>
#include <thread>

#include <gtest/gtest.h>

#include "platform/notifier.h"
#include "support/fake_app.h"
#include "support/fake_notification_server.h"
#include "support/fake_opener.h"
#include "update_watch/notify.h"

namespace {

using namespace std::chrono_literals;
using Lines = std::vector<std::pair<std::string, std::string>>;

class NotificationsOnDbus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("LUMENHAVEN_TEST_PRIVATE_BUS") == nullptr) {
            GTEST_SKIP() << "needs the private session bus of with-private-bus.sh";
        }
    }

    // Shows one notification on a thread of its own, as notify() does, with a handle on its end.
    std::future<void> show(update_watch::NotificationRequest request, std::stop_token stop = {}) {
        return std::async(std::launch::async, [this, request = std::move(request), stop = std::move(stop)] {
            update_watch::show_notification(notifications_, request, stop);
        });
    }

    static bool ended(std::future<void>& thread, std::chrono::milliseconds within = 10s) {
        return thread.wait_for(within) == std::future_status::ready;
    }

    std::shared_ptr<test_support::FakeOpener> opener_ = std::make_shared<test_support::FakeOpener>();
    test_support::RecordLog log_;
    update_watch::Notifications notifications_{platform::system_notifier("Lumenhaven"), opener_,
                                               std::ref(log_)};
};

TEST_F(NotificationsOnDbus, NotifyCarriesTheTextsTheImageAndTheDefaultAction) {
    for (const bool markup : {false, true}) {
        test_support::FakeNotificationServer server(markup);
        auto thread = show({"com.example.lumenhaven", "2 game updates available", "<b>Tom & Jerry</b>",
                            "/cache dir/notification-art/570.jpg", "steam://open/downloads"});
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
    test_support::spoof_action_invoked(id, "default");
    server.emit_action(id + 1, "default");  // another notification's click
    server.emit_action(id, "settings");     // another action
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
    EXPECT_FALSE(ended(thread, 300ms));
    stop.request_stop();
    EXPECT_TRUE(ended(thread));
    EXPECT_TRUE(opener_->opened.empty());
    EXPECT_TRUE(log_.lines().empty());
}

TEST_F(NotificationsOnDbus, NoServerIsRecordedAsANotifyError) {
    auto thread =
        show({"com.example.lumenhaven", "Update available", "Dota 2", std::nullopt, "battlenet://"});
    EXPECT_TRUE(ended(thread));
    EXPECT_EQ(log_.lines(), (Lines{{"update_notify_error", "update_watch"}}));
}

TEST(Notifications, NoBusIsANotifyError) {
    const auto notifier = platform::system_notifier("Lumenhaven", "unix:path=/nonexistent/bus");
    const auto shown = notifier->show({"com.example.lumenhaven", "t", "b", std::nullopt}, {});
    ASSERT_FALSE(shown);
    EXPECT_EQ(shown.error(), platform::NotifyError::no_bus);
}

TEST(Notifications, ImageUrisAndMarkupEscaping) {
    EXPECT_EQ(platform::file_uri("/a b/ü#?.png"), "file:///a%20b/%C3%BC%23%3F.png");
    EXPECT_EQ(platform::escape_markup("<a href=\"x\">&amp;</a>"), "&lt;a href=\"x\"&gt;&amp;amp;&lt;/a&gt;");
}

}  // namespace
