#include "runtime/async/interruption.h"

#include <atomic>
#include <exception>
#include <memory>

#include <boost/asio/error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/system/system_error.hpp>

namespace runtime {

namespace asio = boost::asio;

namespace {

[[noreturn]] void throw_aborted() {
    throw boost::system::system_error(asio::error::operation_aborted);
}

}  // namespace

asio::awaitable<void> uninterrupted(asio::awaitable<void> section) {
    if (stopped(co_await asio::this_coro::cancellation_state)) {
        throw_aborted();
    }
    // The filter keeps every cancellation from the section's waits and notes that one came.
    auto came = std::make_shared<std::atomic<bool>>(false);
    // Named, not a temporary of the co_await expression: g++ 12 destroys such a temporary twice, which here
    // dropped a reference to `came` too many.
    const auto note_and_drop = [came](asio::cancellation_type type) {
        if (type != asio::cancellation_type::none) {
            came->store(true);
        }
        return asio::cancellation_type::none;
    };
    co_await asio::this_coro::reset_cancellation_state(note_and_drop);
    std::exception_ptr failed;
    try {
        co_await std::move(section);
    } catch (...) {
        failed = std::current_exception();
    }
    co_await asio::this_coro::reset_cancellation_state();
    if (failed) {
        std::rethrow_exception(failed);
    }
    if (came->load()) {
        throw_aborted();
    }
}

}  // namespace runtime
