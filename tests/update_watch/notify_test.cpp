// The notification thread's outcomes over a recording notifier and opener: a click opens the link, every
// failure is recorded under its own code; notify() returns before the user has answered, and stopping the
// threads ends their waits, on the user and on an opener program that stays.
#include "update_watch/notify.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>
#include <stop_token>

#include <gtest/gtest.h>

#include "support/fake_app.h"
#include "support/fake_notifier.h"
#include "support/fake_opener.h"
#include "support/staying_child.h"
#include "support/temp_home.h"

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
        auto notifier = std::make_shared<test_support::FakeNotifier>();
        auto opener = std::make_shared<test_support::FakeOpener>();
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

// A notifier that holds each notification open until the test lets it go or the wait is stopped.
class HeldNotifier final : public platform::Notifier {
  public:
    std::expected<NotificationResponse, NotifyError> show(const platform::Notification&,
                                                          std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        ++open_;
        ++shown_;
        changed_.notify_all();
        const bool released = changed_.wait(lock, stop, [this] { return released_; });
        --open_;
        changed_.notify_all();
        return released ? NotificationResponse::clicked : NotificationResponse::closed;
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
    int shown() {
        std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    std::mutex mutex_;  // guards open_, shown_ and released_
    std::condition_variable_any changed_;
    int open_ = 0;
    int shown_ = 0;
    bool released_ = false;
};

struct HeldWorld {
    std::shared_ptr<HeldNotifier> notifier = std::make_shared<HeldNotifier>();
    std::shared_ptr<test_support::FakeOpener> opener = std::make_shared<test_support::FakeOpener>();
    test_support::RecordLog log;
    update_watch::NotificationThreads threads{std::make_shared<const update_watch::Notifications>(
        update_watch::Notifications{notifier, opener, std::ref(log)})};
};

TEST(NotificationThreads, NotifyReturnsAtOnceAndEachClickOpensItsLink) {
    HeldWorld world;
    world.threads.notify({"com.example.app", "A", "a", std::nullopt, "steam://open/downloads"});
    world.threads.notify({"com.example.app", "B", "b", std::nullopt, "battlenet://"});
    ASSERT_TRUE(world.notifier->wait_open(2));
    EXPECT_FALSE(world.threads.join(std::chrono::steady_clock::now()));
    world.notifier->release();
    ASSERT_TRUE(world.threads.join(std::chrono::steady_clock::now() + 10s));
    auto opened = world.opener->opened;
    std::sort(opened.begin(), opened.end());
    EXPECT_EQ(opened, (std::vector<std::string>{"battlenet://", "steam://open/downloads"}));
    EXPECT_TRUE(world.log.lines().empty());
}

TEST(NotificationThreads, StopEndsTheOpenWaitsWithoutOpeningAndRefusesLaterNotifications) {
    HeldWorld world;
    world.threads.notify({"com.example.app", "A", "a", std::nullopt, "steam://open/downloads"});
    ASSERT_TRUE(world.notifier->wait_open(1));
    world.threads.stop();
    ASSERT_TRUE(world.threads.join(std::chrono::steady_clock::now() + 10s));
    world.threads.notify({"com.example.app", "B", "b", std::nullopt, "battlenet://"});
    EXPECT_EQ(world.notifier->shown(), 1);
    EXPECT_TRUE(world.opener->opened.empty());
    EXPECT_TRUE(world.log.lines().empty());
}

// The opener runs the handler in the foreground (xdg-open does for some): the stop ends the thread's wait
// at once and hands the opener to the reaper, which the user's program is left to; nothing is recorded.
TEST(NotificationThreads, StopEndsTheWaitForAnOpenerThatStaysAndHandsItOver) {
    // Declared first, so its folder goes last.
    const test_support::TempHome home;
    const auto dir = home.root();
    test_support::RecordingAdopter adopter;
    auto notifier = std::make_shared<test_support::FakeNotifier>();
    notifier->answer(NotificationResponse::clicked);
    test_support::RecordLog log;
    update_watch::NotificationThreads threads{
        std::make_shared<const update_watch::Notifications>(update_watch::Notifications{
            notifier, platform::system_opener(adopter, {(dir / "opener").string(), std::chrono::hours(1)}),
            std::ref(log)})};
    // Declared last: should the wait not end, its end kills the opener before the threads are joined.
    const test_support::StandIn opener(dir / "opener");

    threads.notify({"com.example.app", "A", "a", std::nullopt, "steam://open/downloads"});
    const auto pid = opener.started();
    ASSERT_TRUE(pid);
    EXPECT_FALSE(threads.join(std::chrono::steady_clock::now() + 300ms)) << "the opener stays";
    const auto asked = std::chrono::steady_clock::now();
    threads.stop();
    EXPECT_TRUE(threads.join(asked + 1500ms)) << "the stop ends the wait for the opener";
    std::cout << "the stop ended the wait for the opener after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                       asked)
                     .count()
              << " ms\n";
    EXPECT_EQ(adopter.adopted(), std::vector<pid_t>{*pid});
    EXPECT_FALSE(test_support::reaped(*pid)) << "the opener is not killed";
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
