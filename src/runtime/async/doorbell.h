#pragma once
// A waiter's doorbell for the fan-out channels (watch, broadcast, semaphore): one waiting coroutine is woken
// by a ring from any thread. Capacity 1, so rings that come while nobody waits fold into one wake-up; waiters
// therefore always re-check their condition after waking.
//
// The doorbell stays with its waiter; other threads ring it through a Ringer, which outlives it harmlessly
// (see channel_link.h): the last owner of a doorbell is always on the waiter's side.
//
// Boost 1.81's buffered channel refuses sends after a cancelled receive until the next receive starts, so a
// ring between a waiter's check and its next wait after a lost race would be dropped. The doorbell remembers
// such a ring and, once the cancelled wait has ended, makes the channel take sends again and rings it: a
// spurious wake-up at worst, never a lost one.

#include <memory>
#include <utility>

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

    // What a ringer reaches through the link; both members are used only under the link's lock.
    struct Bell {
        explicit Bell(const asio::any_io_executor& executor) : channel(executor, 1) {}
        Channel channel;
        bool refused = false;  // a ring came while the channel, after a cancelled wait, took none
    };

  public:
    // Rings its doorbell from any thread; once the doorbell is gone, a ring does nothing.
    class Ringer {
      public:
        // Never waits and never fails: a ring that finds one already pending is the same wake-up.
        void ring() const {
            (void)link_->use([](Bell& bell) {
                if (!bell.channel.try_send(boost::system::error_code{}) && !bell.channel.ready()) {
                    bell.refused = true;
                }
            });
        }

      private:
        friend class Doorbell;
        explicit Ringer(std::shared_ptr<ChannelLink<Bell>> link) : link_(std::move(link)) {}
        std::shared_ptr<ChannelLink<Bell>> link_;
    };

    explicit Doorbell(const asio::any_io_executor& executor)
        : bell_(executor), link_(std::make_shared<ChannelLink<Bell>>(bell_)) {}
    ~Doorbell() { link_->cut(); }
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    [[nodiscard]] Ringer ringer() const { return Ringer(link_); }

    // True when rung; false when the wait was cancelled (the caller's operation is being abandoned). A ring
    // that comes after a cancelled wait ends the next one at once.
    asio::awaitable<bool> wait() {
        auto [error] = co_await bell_.channel.async_receive(asio::as_tuple(asio::use_awaitable));
        if (error) {
            (void)link_->use([](Bell& bell) {
                bell.channel.reset();
                if (std::exchange(bell.refused, false)) {
                    (void)bell.channel.try_send(boost::system::error_code{});
                }
            });
        }
        co_return !error;
    }

  private:
    Bell bell_;
    std::shared_ptr<ChannelLink<Bell>> link_;
};

}  // namespace runtime::detail
