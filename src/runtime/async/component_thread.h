#pragma once
// The thread of a component that runs its work on a thread of its own (a device watch, the lighting
// manager). A promise tells when the body has returned, so the exit can wait for it until its deadline and
// join only a thread that has ended: a thread that has not is left to the process's end, never detached.

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <stop_token>
#include <string>
#include <thread>

namespace runtime {

class ComponentThread {
  public:
    // Gets the stop requested through request_stop() (or by this object's end). Must not throw: an
    // exception that leaves a thread ends the process.
    using Body = std::move_only_function<void(std::stop_token)>;

    ComponentThread() = default;
    // Requests the stop and waits for the body. The program's exit never gets here with a body that did not
    // end by its bound: it ends the process instead.
    ~ComponentThread() = default;
    ComponentThread(const ComponentThread&) = delete;
    ComponentThread& operator=(const ComponentThread&) = delete;

    // Runs `body` on a new thread; the system's text when no thread can start. Called at most once.
    [[nodiscard]] std::expected<void, std::string> start(Body body);
    // Asks the body to end through its stop token and returns at once. Harmless before start() and when
    // repeated.
    void request_stop() { thread_.request_stop(); }
    // Waits until the body has returned or `deadline` has passed, then joins the thread when it has; true
    // when it has ended (also when it never started).
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline);

  private:
    std::shared_future<void> ended_;  // ready when the body has returned; invalid before a start
    std::jthread thread_;             // last: joined first, while ended_ still exists
};

}  // namespace runtime
