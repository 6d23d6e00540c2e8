#pragma once
// A stand-in for avahi-daemon on a private system bus: takes org.freedesktop.Avahi and either answers what
// libavahi-client asks, enough for a client to run and publish a service (a daemon that runs), or reads
// every call and answers none (a daemon that hung). Serves on its own thread over sd-bus; records the
// members called either way.

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

class AvahiStandIn {
  public:
    enum class Mode { answering, silent };

    // Connects to the bus at `bus_address`, takes the name and starts serving. Fails the current test when
    // it cannot.
    AvahiStandIn(const std::string& bus_address, Mode mode);
    // Leaves the bus, the name with it.
    ~AvahiStandIn();
    AvahiStandIn(const AvahiStandIn&) = delete;
    AvahiStandIn& operator=(const AvahiStandIn&) = delete;

    // Every member called so far ("GetAPIVersion", "EntryGroupNew", ...), in order.
    [[nodiscard]] std::vector<std::string> calls() const;
    // Waits until `member` has been called, up to `bound`.
    [[nodiscard]] bool wait_for_call(std::string_view member,
                                     std::chrono::milliseconds bound = std::chrono::seconds(10)) const;
    // Waits until `count` calls have come, whatever their members, up to `bound`.
    [[nodiscard]] bool wait_for_calls(std::size_t count,
                                      std::chrono::milliseconds bound = std::chrono::seconds(10)) const;

    class Impl;

  private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace test_support
