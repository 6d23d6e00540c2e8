#pragma once
// A one-shot: one value sent once, from any thread, and awaited once by a coroutine. A sender that goes
// away without sending wakes the receiver with OneshotError::closed instead of leaving it waiting forever.
// The channel stays with the receiver and the sender reaches it through a link (channel_link.h), so the
// receiver's context may end as soon as the value has arrived, whatever the sending thread does next.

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

#include "runtime/async/channel_link.h"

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
template <class T>
using OneshotLink = ChannelLink<OneshotChannel<T>>;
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
            link_ = std::move(other.link_);
        }
        return *this;
    }
    OneshotSender(const OneshotSender&) = delete;
    OneshotSender& operator=(const OneshotSender&) = delete;
    ~OneshotSender() { abandon(); }

    // Delivers the value, from any thread. Only the first call sends; false when the receiver is gone or a
    // value was already sent.
    bool send(T value) { return deliver(std::optional<T>(std::move(value))); }

  private:
    friend std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot<T>(const asio::any_io_executor&);
    explicit OneshotSender(std::shared_ptr<detail::OneshotLink<T>> link) : link_(std::move(link)) {}

    void abandon() noexcept { (void)deliver(std::nullopt); }

    bool deliver(std::optional<T> message) {
        auto link = std::exchange(link_, nullptr);
        bool sent = false;
        if (link) {
            (void)link->use([&](detail::OneshotChannel<T>& channel) {
                sent = channel.try_send(boost::system::error_code{}, std::move(message));
            });
        }
        return sent;
    }

    std::shared_ptr<detail::OneshotLink<T>> link_;
};

template <class T>
class OneshotReceiver {
  public:
    // Waits for the value. The first call takes the receiving end with it (the receiver object may go away
    // meanwhile); any later call finds it closed.
    [[nodiscard]] asio::awaitable<std::expected<T, OneshotError>> receive() { return take(std::move(end_)); }

  private:
    friend std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot<T>(const asio::any_io_executor&);

    // The channel and the link that the sender uses; the link is cut before the channel goes, which tells a
    // sender that nobody will take its value.
    struct End {
        explicit End(const asio::any_io_executor& executor)
            : channel(executor, 1), link(std::make_shared<detail::OneshotLink<T>>(channel)) {}
        ~End() { link->cut(); }
        End(const End&) = delete;
        End& operator=(const End&) = delete;

        detail::OneshotChannel<T> channel;
        std::shared_ptr<detail::OneshotLink<T>> link;
    };

    explicit OneshotReceiver(std::unique_ptr<End> end) : end_(std::move(end)) {}

    // Cut also when this coroutine is destroyed while waiting, so a late send reports false.
    static asio::awaitable<std::expected<T, OneshotError>> take(std::unique_ptr<End> end) {
        if (!end) {
            co_return std::unexpected(OneshotError::closed);
        }
        auto [error, value] = co_await end->channel.async_receive(asio::as_tuple(asio::use_awaitable));
        if (error || !value) {
            co_return std::unexpected(OneshotError::closed);
        }
        co_return std::move(*value);
    }

    std::unique_ptr<End> end_;
};

template <class T>
std::pair<OneshotSender<T>, OneshotReceiver<T>> make_oneshot(const asio::any_io_executor& executor) {
    auto end = std::make_unique<typename OneshotReceiver<T>::End>(executor);
    OneshotSender<T> sender(end->link);
    return {std::move(sender), OneshotReceiver<T>(std::move(end))};
}

}  // namespace runtime
