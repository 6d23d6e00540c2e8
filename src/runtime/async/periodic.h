#pragma once
// The one periodic loop: on the runtime's io executor, an optional first delay, then the body, then
// `period` from the end of each run, until stop(). stop() ends the loop at once, also during a run: the run
// gets a terminal cancellation, so its waits (requests, key-store reads, blocking jobs that take a stop,
// timers) end with their cancelled result, and at its next wait after the stop it throws operation_aborted.
// A failure that a run meets after the stop is the stop's doing: the body checks
// runtime::stopped(co_await asio::this_coro::cancellation_state) before it records one, and a write that
// must not be cut off half-way goes through runtime::uninterrupted (runtime/async/interruption.h). A body
// that throws ends the loop.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "runtime/async/component.h"

namespace runtime {

class Runtime;

class Periodic final : public Component {
  public:
    using Body = std::function<boost::asio::awaitable<void>()>;

    struct Schedule {
        // Before the first run; zero runs it at once.
        std::chrono::steady_clock::duration first_delay{};
        // From the end of one run to the start of the next.
        std::chrono::steady_clock::duration period{};
    };

    // `runtime` must outlive this object and be stopped only after it was joined (or abandoned).
    Periodic(std::string name, Runtime& runtime, Schedule schedule, Body body);
    // Asks the loop to stop; never waits.
    ~Periodic() override;
    Periodic(const Periodic&) = delete;
    Periodic& operator=(const Periodic&) = delete;

    [[nodiscard]] std::string_view name() const override { return name_; }
    void start() override;
    void stop() override;
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;

  private:
    struct Loop;

    std::string name_;
    // Shared with the running coroutine, which may outlive this object until the runtime drops it.
    std::shared_ptr<Loop> loop_;
};

}  // namespace runtime
