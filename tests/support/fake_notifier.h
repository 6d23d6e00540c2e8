#pragma once
// The desktop's notification service as a test sees it: every notification shown, answered at once with a
// chosen response or failure.

#include <expected>
#include <mutex>
#include <stop_token>
#include <vector>

#include "platform/notifier.h"

namespace test_support {

class FakeNotifier final : public platform::Notifier {
  public:
    std::expected<platform::NotificationResponse, platform::NotifyError> show(
        const platform::Notification& notification, std::stop_token /*stop*/) override {
        std::lock_guard lock(mutex_);
        shown_.push_back(notification);
        return answer_;
    }
    void answer(std::expected<platform::NotificationResponse, platform::NotifyError> answer) {
        std::lock_guard lock(mutex_);
        answer_ = answer;
    }
    [[nodiscard]] std::vector<platform::Notification> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }

  private:
    mutable std::mutex mutex_;  // guards shown_ and answer_ against the notification threads
    std::vector<platform::Notification> shown_;
    std::expected<platform::NotificationResponse, platform::NotifyError> answer_ =
        platform::NotificationResponse::closed;
};

}  // namespace test_support
