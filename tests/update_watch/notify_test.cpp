// The notification thread's outcomes over a recording notifier and opener: a click opens the link, every
// failure is recorded under its own code, and notify() returns before the user has answered.
#include "update_watch/notify.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "support/fake_app.h"
#include "support/recording_notifier.h"
#include "support/recording_opener.h"

namespace {

using namespace std::chrono_literals;
using platform::NotificationResponse;
using platform::NotifyError;
using Lines = std::vector<std::pair<std::string, std::string>>;

struct Outcome {
    std::expected<NotificationResponse, NotifyError> answer;
    bool opener_fails;
    std::vector<std::string> opened;
    Lines recorded;
};

TEST(ShowNotification, OpensOnAClickAndRecordsEachFailure) {
    const Outcome outcomes[] = {
        {NotificationResponse::clicked, false, {"battlenet://"}, {}},
        {NotificationResponse::closed, false, {}, {}},
        {NotificationResponse::clicked,
         true,
         {"battlenet://"},
         {{"open_steam_downloads_error", "update_watch"}}},
        {std::unexpected(NotifyError::no_server), false, {}, {{"update_notify_error", "update_watch"}}},
        {std::unexpected(NotifyError::no_bus), false, {}, {{"update_notify_error", "update_watch"}}},
    };
    for (const auto& o : outcomes) {
        auto notifier = std::make_shared<test_support::RecordingNotifier>();
        auto opener = std::make_shared<test_support::RecordingOpener>();
        test_support::RecordLog log;
        notifier->answer(o.answer);
        opener->fail = o.opener_fails;
        const update_watch::Notifications notifications{notifier, opener, std::ref(log)};
        update_watch::show_notification(notifications,
                                        {"com.example.app", "Title", "Body", "/art/1.jpg", "battlenet://"});
        EXPECT_EQ(opener->opened, o.opened);
        EXPECT_EQ(log.lines(), o.recorded);
        ASSERT_EQ(notifier->shown().size(), 1U);
        EXPECT_EQ(notifier->shown()[0].app_id, "com.example.app");
        EXPECT_EQ(notifier->shown()[0].image, std::filesystem::path("/art/1.jpg"));
    }
}

// A notifier that holds each notification open until the test lets it go.
class HeldNotifier final : public platform::Notifier {
  public:
    std::expected<NotificationResponse, NotifyError> show(const platform::Notification&) override {
        std::unique_lock lock(mutex_);
        ++open_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return released_; });
        --open_;
        changed_.notify_all();
        return NotificationResponse::clicked;
    }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    bool wait_open(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return open_ == count; });
    }

  private:
    std::mutex mutex_;  // guards open_ and released_
    std::condition_variable changed_;
    int open_ = 0;
    bool released_ = false;
};

TEST(Notify, ReturnsAtOnceAndTheThreadKeepsWhatItUsesAlive) {
    auto notifier = std::make_shared<HeldNotifier>();
    auto opener = std::make_shared<test_support::RecordingOpener>();
    auto log = std::make_shared<test_support::RecordLog>();
    auto notifications = std::make_shared<const update_watch::Notifications>(update_watch::Notifications{
        notifier, opener, [log](std::string_view c, std::string_view m) { (*log)(c, m); }});
    update_watch::notify(notifications,
                         {"com.example.app", "A", "a", std::nullopt, "steam://open/downloads"});
    update_watch::notify(notifications, {"com.example.app", "B", "b", std::nullopt, "battlenet://"});
    ASSERT_TRUE(notifier->wait_open(2));
    // The caller lets go of everything while both are still open.
    const std::weak_ptr<const update_watch::Notifications> watch = notifications;
    notifications.reset();
    EXPECT_FALSE(watch.expired());
    notifier->release();
    ASSERT_TRUE(notifier->wait_open(0));
    for (int i = 0; i < 500 && !watch.expired(); ++i) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(watch.expired());
    auto opened = opener->opened;
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"battlenet://", "steam://open/downloads"}));
    EXPECT_TRUE(log->lines().empty());
}

}  // namespace
