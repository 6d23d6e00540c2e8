#pragma once
// A one-shot: one value sent once, from any thread, and awaited once by a coroutine. A sender that goes
// away without sending wakes the receiver with OneshotError::closed instead of leaving it waiting forever.

#include <expected>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/system/error_code.hpp>

namespace runtime {

namespace asio = boost::asio;

enum class OneshotError {
    closed,  // the sender went away without sending, or the value was already taken
};

[[nodiscard]] constexpr std::string_view error_code_text(OneshotError error) {
    switch (error) {
        case OneshotError::closed:
            return "closed";
    }
    return "closed";
}

namespace detail {
// Capacity 1 holds the one message, so sending never waits. An empty optional is the "sender gone" message:
// closing the channel instead would also drop a value already queued.
template <class T>
using OneshotChannel =
    asio::experimental::concurrent_channel<void(boost::system::error_code, std::optional<T>)>;
}  // namespace detail

template <class T>
class OneshotSender;
template <class T>
class OneshotReceiver;

template <class T>
[[nodiscard]] std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot(
    const asio::any_io_executor& executor);

template <class T>
class OneshotSender {
  public:
    OneshotSender(OneshotSender&&) noexcept = default;
    OneshotSender& operator=(OneshotSender&& other) noexcept {
        if (this != &other) {
            abandon();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    OneshotSender(const OneshotSender&) = delete;
    OneshotSender& operator=(const OneshotSender&) = delete;
    ~OneshotSender() { abandon(); }

    // Delivers the value, from any thread. Only the first call sends; false when the receiver is gone or a
    // value was already sent.
    bool send(T value) {
        auto channel = std::exchange(channel_, nullptr);
        return channel && channel->try_send(boost::system::error_code{}, std::optional<T>(std::move(value)));
    }

  private:
    friend std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot<T>(const asio::any_io_executor&);
    explicit OneshotSender(std::shared_ptr<detail::OneshotChannel<T>> channel)
        : channel_(std::move(channel)) {}

    void abandon() noexcept {
        if (auto channel = std::exchange(channel_, nullptr)) {
            (void)channel->try_send(boost::system::error_code{}, std::optional<T>());
        }
    }

    std::shared_ptr<detail::OneshotChannel<T>> channel_;
};

template <class T>
class OneshotReceiver {
  public:
    OneshotReceiver(OneshotReceiver&&) noexcept = default;
    OneshotReceiver& operator=(OneshotReceiver&& other) noexcept {
        if (this != &other) {
            abandon();
            channel_ = std::move(other.channel_);
        }
        return *this;
    }
    OneshotReceiver(const OneshotReceiver&) = delete;
    OneshotReceiver& operator=(const OneshotReceiver&) = delete;
    ~OneshotReceiver() { abandon(); }

    // Waits for the value. The first call takes the receiving end with it (the receiver object may go away
    // meanwhile); any later call finds it closed.
    [[nodiscard]] asio::awaitable<std::expected<T, OneshotError>> receive() {
        return take(std::exchange(channel_, nullptr));
    }

  private:
    friend std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot<T>(const asio::any_io_executor&);
    explicit OneshotReceiver(std::shared_ptr<detail::OneshotChannel<T>> channel)
        : channel_(std::move(channel)) {}

    // Closing tells a sender that nobody will take its value.
    void abandon() noexcept {
        if (auto channel = std::exchange(channel_, nullptr)) {
            channel->close();
        }
    }

    static asio::awaitable<std::expected<T, OneshotError>> take(
        std::shared_ptr<detail::OneshotChannel<T>> channel) {
        if (!channel) {
            co_return std::unexpected(OneshotError::closed);
        }
        // Closed also when this coroutine is destroyed while waiting, so a late send reports false.
        struct CloseOnExit {
            detail::OneshotChannel<T>& channel;
            ~CloseOnExit() { channel.close(); }
        } close_on_exit{*channel};
        auto [error, value] = co_await channel->async_receive(asio::as_tuple(asio::use_awaitable));
        if (error || !value) {
            co_return std::unexpected(OneshotError::closed);
        }
        co_return std::move(*value);
    }

    std::shared_ptr<detail::OneshotChannel<T>> channel_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot(const asio::any_io_executor& executor) {
    auto channel = std::make_shared<detail::OneshotChannel<T>>(executor, 1);
    return {OneshotSender<T>(channel), OneshotReceiver<T>(channel)};
}

}  // namespace runtime
