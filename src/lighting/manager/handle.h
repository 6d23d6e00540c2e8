#pragma once
// What the rest of the program holds of the lighting manager: the sending end of its mailbox and the status
// it publishes. The handle is a managed state ("lighting"); nobody but the exit waits for the manager.

#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "lighting/calibration.h"
#include "lighting/manager/channel.h"
#include "lighting/theme.h"

namespace runtime {
class ManagedStates;
}

namespace lighting::manager {

// Reload the configuration and forget the cached game theme.
struct Reload {};
// Show this theme for 10 s.
struct Preview {
    Theme theme;
};
// Show the calibration colour for 90 s; none ends calibration at once.
struct Calibrate {
    std::optional<CalibrationView> view;
};
// Make this game the selected one; none clears the selection.
struct Select {
    std::optional<std::uint32_t> app_id;
};
// Close every device, answer on `reply`, end the thread.
struct Shutdown {
    std::promise<void> reply;
};

using LightingMsg = std::variant<Reload, Preview, Calibrate, Select, Shutdown>;
using MsgChannel = Channel<LightingMsg>;

struct Problem {
    std::string reason;
    LightingSource source = LightingSource::icue;
    bool operator==(const Problem&) const = default;
};

// What is shown now; every field empty while nothing is.
struct LightingStatus {
    std::optional<std::string> active;  // "calibrate", "preview", "game" or "default"
    std::optional<std::uint32_t> app_id;
    std::optional<Theme> theme;
    std::optional<std::string> color;  // "#rrggbb" of the latest tick
    std::vector<LightingSource> sources;
    std::vector<Problem> problems;
    bool operator==(const LightingStatus&) const = default;
};

// {"active","app_id","theme","color","sources","problems"} with problems as {"source","reason"}.
[[nodiscard]] nlohmann::ordered_json status_to_json(const LightingStatus& status);

// The status shared by the manager thread (its only writer) and the status command.
class StatusCell {
  public:
    void publish(LightingStatus status) {
        std::lock_guard lock(mutex_);
        status_ = std::move(status);
    }
    [[nodiscard]] LightingStatus snapshot() const {
        std::lock_guard lock(mutex_);
        return status_;
    }

  private:
    mutable std::mutex mutex_;  // guards status_, held only for a copy or an overwrite
    LightingStatus status_;
};

class LightingHandle {
  public:
    LightingHandle(MsgChannel::Sender sender, std::shared_ptr<StatusCell> status)
        : sender_(std::move(sender)), status_(std::move(status)) {}

    // Queues the message; false when the manager has ended, which every sender may ignore.
    bool send(LightingMsg message) {
        std::lock_guard lock(mutex_);
        return sender_.send(std::move(message));
    }
    [[nodiscard]] LightingStatus snapshot() const { return status_->snapshot(); }

  private:
    std::mutex mutex_;  // guards sender_
    MsgChannel::Sender sender_;
    std::shared_ptr<StatusCell> status_;
};

// Sends Reload when a handle is managed, ignoring a manager that has ended.
void send_reload(runtime::ManagedStates& states);

}  // namespace lighting::manager
