#pragma once
// A bounded multi-producer queue of messages for one consuming coroutine. Producers on any thread use
// try_send; producers that are coroutines may instead wait for room with send.

#include <cstddef>
#include <optional>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace runtime {

namespace asio = boost::asio;

template <class T>
class Channel {
  public:
    // `capacity` messages wait in the queue before try_send refuses and send waits.
    Channel(const asio::any_io_executor& executor, std::size_t capacity) : channel_(executor, capacity) {}

    // Queues `value` without waiting, from any thread. False when the queue is full or the channel closed;
    // the message is then dropped.
    [[nodiscard]] bool try_send(T value) {
        return channel_.try_send(boost::system::error_code{}, std::optional<T>(std::move(value)));
    }

    // Queues `value`, waiting for room. False when the channel closed first.
    [[nodiscard]] asio::awaitable<bool> send(T value) {
        auto [error] =
            co_await channel_.async_send(boost::system::error_code{}, std::optional<T>(std::move(value)),
                                         asio::as_tuple(asio::use_awaitable));
        co_return !error;
    }

    // The next message in arrival order; nullopt once the channel is closed.
    [[nodiscard]] asio::awaitable<std::optional<T>> receive() {
        auto [error, value] = co_await channel_.async_receive(asio::as_tuple(asio::use_awaitable));
        if (error) {
            co_return std::nullopt;
        }
        co_return std::move(value);
    }

    // Wakes a waiting receiver and waiting senders; later sends fail. Messages still queued are dropped (the
    // underlying channel discards its buffer on close), so close only at shutdown.
    void close() { channel_.close(); }

    [[nodiscard]] bool is_open() const { return channel_.is_open(); }

  private:
    // Messages travel as optionals so that T needs no default constructor: the channel builds an empty
    // message for a receive that ends because of close.
    asio::experimental::concurrent_channel<void(boost::system::error_code, std::optional<T>)> channel_;
};

}  // namespace runtime
