/*
 * Pairs the body's thread with a future that join can wait on until a deadline, since
 * std::jthread's own join takes none.
 */
#include "runtime/async/component_thread.h"

#include <system_error>
#include <utility>

namespace runtime {

std::expected<void, std::string> ComponentThread::start(Body body) {
    std::promise<void> ended;
    auto ended_future = ended.get_future().share();
    try {
        thread_ =
            std::jthread([body = std::move(body), ended = std::move(ended)](std::stop_token stop) mutable {
                body(std::move(stop));
                ended.set_value();
            });
    } catch (const std::system_error& error) {
        return std::unexpected(std::string(error.what()));
    }
    // Set only once the thread exists, so after a failed start join finds no future and returns
    // true at once.
    ended_ = std::move(ended_future);
    return {};
}

bool ComponentThread::join(std::chrono::steady_clock::time_point deadline) {
    if (ended_.valid() && ended_.wait_until(deadline) != std::future_status::ready) {
        return false;
    }
    if (thread_.joinable()) {
        // The body has returned by now, so this waits only for the thread to wind up.
        thread_.join();
    }
    return true;
}

}  // namespace runtime
