#pragma once
// A waiter's doorbell for the fan-out channels (watch, broadcast, semaphore): one waiting coroutine is woken
// by a ring from any thread. Capacity 1, so rings that come while nobody waits fold into one wake-up; waiters
// therefore always re-check their condition after waking.
//
// The doorbell stays with its waiter; other threads ring it through a Ringer, which outlives it harmlessly
// (see channel_link.h): the last owner of a doorbell is always on the waiter's side.

#include <memory>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

#include "runtime/async/channel_link.h"

namespace runtime::detail {

namespace asio = boost::asio;

class Doorbell {
    using Channel = asio::experimental::concurrent_channel<void(boost::system::error_code)>;

  public:
    // Rings its doorbell from any thread; once the doorbell is gone, a ring does nothing.
    class Ringer {
      public:
        // Never waits and never fails: a ring that finds one already pending is the same wake-up.
        void ring() const {
            (void)link_->use([](Channel& channel) { (void)channel.try_send(boost::system::error_code{}); });
        }

      private:
        friend class Doorbell;
        explicit Ringer(std::shared_ptr<ChannelLink<Channel>> link) : link_(std::move(link)) {}
        std::shared_ptr<ChannelLink<Channel>> link_;
    };

    explicit Doorbell(const asio::any_io_executor& executor)
        : channel_(executor, 1), link_(std::make_shared<ChannelLink<Channel>>(channel_)) {}
    ~Doorbell() { link_->cut(); }
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    [[nodiscard]] Ringer ringer() const { return Ringer(link_); }

    // True when rung; false when the wait was cancelled (the caller's operation is being abandoned).
    asio::awaitable<bool> wait() {
        auto [error] = co_await channel_.async_receive(asio::as_tuple(asio::use_awaitable));
        co_return !error;
    }

  private:
    Channel channel_;
    std::shared_ptr<ChannelLink<Channel>> link_;
};

}  // namespace runtime::detail
