#pragma once
// Desktop services on a (private) session bus for tests, each on a connection and thread of its own: the
// panel's StatusNotifierWatcher and the accessibility service's status. A service made `frozen` takes its
// name and reads nothing until thawed, as a process that hung: calls to it wait, and a thaw answers them.

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

class BusService;

// org.kde.StatusNotifierWatcher at /StatusNotifierWatcher with a host registered; records the items that
// register.
class FakeStatusNotifierWatcher {
  public:
    // Connects to `bus_address` (the environment's session bus when none) and takes the name; fails the
    // current test when it cannot.
    explicit FakeStatusNotifierWatcher(bool frozen, std::optional<std::string> bus_address = std::nullopt);
    ~FakeStatusNotifierWatcher();
    FakeStatusNotifierWatcher(const FakeStatusNotifierWatcher&) = delete;
    FakeStatusNotifierWatcher& operator=(const FakeStatusNotifierWatcher&) = delete;

    void thaw();
    // The service names the items gave when they registered.
    [[nodiscard]] std::vector<std::string> items() const;
    [[nodiscard]] bool wait_for_items(std::size_t count, std::chrono::milliseconds bound) const;

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::unique_ptr<BusService> service_;
};

// org.a11y.Bus at /org/a11y/bus with the org.a11y.Status properties IsEnabled and ScreenReaderEnabled.
class FakeAccessibilityBus {
  public:
    FakeAccessibilityBus(bool is_enabled, bool screen_reader, bool frozen,
                         std::optional<std::string> bus_address = std::nullopt);
    ~FakeAccessibilityBus();
    FakeAccessibilityBus(const FakeAccessibilityBus&) = delete;
    FakeAccessibilityBus& operator=(const FakeAccessibilityBus&) = delete;

    struct State;

  private:
    std::shared_ptr<State> state_;
    std::unique_ptr<BusService> service_;
};

}  // namespace test_support
