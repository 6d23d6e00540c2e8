#pragma once
// A waiter's doorbell for the fan-out channels (watch, broadcast, semaphore): one waiting coroutine is woken
// by ring() from any thread. Capacity 1, so rings that come while nobody waits fold into one wake-up; waiters
// therefore always re-check their condition after waking.

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace runtime::detail {

namespace asio = boost::asio;

class Doorbell {
  public:
    explicit Doorbell(const asio::any_io_executor& executor) : channel_(executor, 1) {}

    // Never waits and never fails: a ring that finds one already pending is the same wake-up.
    void ring() { (void)channel_.try_send(boost::system::error_code{}); }

    // True when rung; false when the wait was cancelled (the caller's operation is being abandoned).
    asio::awaitable<bool> wait() {
        auto [error] = co_await channel_.async_receive(asio::as_tuple(asio::use_awaitable));
        co_return !error;
    }

  private:
    asio::experimental::concurrent_channel<void(boost::system::error_code)> channel_;
};

}  // namespace runtime::detail
