#pragma once
// Stand-ins for the Qt side in core tests: an application handle that records what the core asked of it,
// and page calls whose answers can be inspected or awaited.

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/command/app_handle.h"
#include "runtime/command/command_call.h"
#include "runtime/command/managed_state.h"

namespace test_support {

class FakeApp final : public runtime::AppHandle {
  public:
    void emit(std::string_view event, std::string json_payload) override {
        std::lock_guard lock(mutex_);
        events.emplace_back(event, std::move(json_payload));
    }
    void show_main_window() override {
        std::lock_guard lock(mutex_);
        ++show_count;
    }
    void set_tray_tooltip(std::string text) override {
        std::lock_guard lock(mutex_);
        tooltips.push_back(std::move(text));
    }
    void request_exit(int code) override {
        std::lock_guard lock(mutex_);
        exit_codes.push_back(code);
    }
    runtime::ManagedStates& states() override { return states_; }
    // A copy of the events so far, safe while tasks still emit.
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> emitted() {
        std::lock_guard lock(mutex_);
        return events;
    }
    [[nodiscard]] std::string identifier() const override { return "com.example.lumenhaven-test"; }

    std::vector<std::pair<std::string, std::string>> events;
    int show_count = 0;
    std::vector<std::string> tooltips;
    std::vector<int> exit_codes;

  private:
    std::mutex mutex_;  // guards the public records while tasks write them
    runtime::ManagedStates states_;
};

// The answers that one call received (more than one is a fault).
class CallProbe {
  public:
    struct Reply {
        bool ok = false;
        std::string json;
    };

    runtime::CommandCall call(std::string name, std::string json_args = "{}") {
        return runtime::CommandCall{
            std::move(name), {runtime::CommandPayload::Kind::json, std::move(json_args)}, responder()};
    }
    runtime::CommandCall bytes_call(std::string name, std::string bytes) {
        return runtime::CommandCall{
            std::move(name), {runtime::CommandPayload::Kind::bytes, std::move(bytes)}, responder()};
    }

    [[nodiscard]] std::vector<Reply> replies() const {
        std::lock_guard lock(mutex_);
        return replies_;
    }
    // The first reply, waiting for it up to a bound that only guards against a hang.
    [[nodiscard]] std::optional<Reply> wait(std::chrono::seconds bound = std::chrono::seconds(10)) const {
        std::unique_lock lock(mutex_);
        if (!answered_.wait_for(lock, bound, [this] { return !replies_.empty(); })) {
            return std::nullopt;
        }
        return replies_.front();
    }

  private:
    runtime::CommandResponder responder() {
        return runtime::CommandResponder([this](bool ok, std::string json) {
            std::lock_guard lock(mutex_);
            replies_.push_back(Reply{ok, std::move(json)});
            answered_.notify_all();
        });
    }

    mutable std::mutex mutex_;  // guards replies_
    mutable std::condition_variable answered_;
    std::vector<Reply> replies_;
};

// Error-log lines as (code, module).
class RecordLog {
  public:
    void operator()(std::string_view code, std::string_view module) {
        std::lock_guard lock(mutex_);
        lines_.emplace_back(code, module);
    }
    [[nodiscard]] std::vector<std::pair<std::string, std::string>> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }

  private:
    mutable std::mutex mutex_;  // guards lines_
    std::vector<std::pair<std::string, std::string>> lines_;
};

}  // namespace test_support
