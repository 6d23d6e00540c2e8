#pragma once
// A desktop notification service for tests: owns org.freedesktop.Notifications on a (private) session bus,
// records every Notify call, answers GetCapabilities with or without "body-markup", and emits the
// service's signals when the test says so. Serves on its own thread over sd-bus. It can also go silent, as a
// server that hung: it takes the calls and never answers them.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct NotifyCall {
    std::string app_name;
    std::uint32_t replaces_id = 0;
    std::string app_icon;
    std::string summary;
    std::string body;
    std::vector<std::string> actions;
    // Text-valued hints; hints of other types are left out.
    std::map<std::string, std::string> hints;
    std::int32_t expire_timeout = 0;
    // The id the server answered.
    std::uint32_t id = 0;
};

class FakeNotificationServer {
  public:
    // Which calls the server answers.
    enum class Answers {
        all,
        all_but_notify,  // the capabilities, but no Notify call
        none,            // no call at all
    };

    // Connects to `bus_address` (the session bus of the environment when none), takes the name and starts
    // serving. Fails the current test when it cannot.
    explicit FakeNotificationServer(bool body_markup, std::optional<std::string> bus_address = std::nullopt);
    FakeNotificationServer(bool body_markup, Answers answers,
                           std::optional<std::string> bus_address = std::nullopt);
    // Leaves the bus.
    ~FakeNotificationServer();
    FakeNotificationServer(const FakeNotificationServer&) = delete;
    FakeNotificationServer& operator=(const FakeNotificationServer&) = delete;

    // Notify calls, answered or not.
    [[nodiscard]] std::vector<NotifyCall> calls() const;
    // Waits until `count` Notify calls have arrived, up to a bound against a hang.
    [[nodiscard]] bool wait_for_calls(std::size_t count,
                                      std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
    // Waits until `count` GetCapabilities calls have arrived, up to a bound against a hang.
    [[nodiscard]] bool wait_for_capability_queries(
        std::size_t count, std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

    // The signals a server sends when the user clicks an action, or the notification closes.
    void emit_action(std::uint32_t id, const std::string& key);
    void emit_closed(std::uint32_t id, std::uint32_t reason);
    // Stops serving and closes the connection: the name leaves the bus with it.
    void leave();

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

// An ActionInvoked for `id` emitted from a connection of its own, as any client of the bus could.
void spoof_action_invoked(std::uint32_t id, const std::string& key,
                          std::optional<std::string> bus_address = std::nullopt);

}  // namespace test_support
