/*
 * Moves messages over one WebSocket: a reader loop passes incoming frames to the feed one at a
 * time, and the send helpers report failure as false. Closing goes through send_frame, which ends
 * in drop, the one place where the socket itself is closed.
 */
#include "remote/server/websocket.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include "remote/messages/messages.h"

namespace remote::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
using namespace asio::experimental::awaitable_operators;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

}  // namespace

asio::awaitable<void> read_frames(WebSocket& ws, FrameFeed& feed) {
    beast::flat_buffer buffer;
    for (;;) {
        buffer.clear();
        auto [read_error, count] = co_await ws.async_read(buffer, kTuple);
        // Starts as ended, so a failed read needs no branch: the end is posted like a frame, and
        // the consumer learns of it before the loop returns.
        Frame frame;
        if (!read_error) {
            frame.kind = ws.got_text() ? Frame::Kind::text : Frame::Kind::binary;
            frame.text = beast::buffers_to_string(buffer.data());
        }
        const bool ended = frame.kind == Frame::Kind::ended;
        auto [send_error] =
            co_await feed.frames.async_send(boost::system::error_code{}, std::move(frame), kTuple);
        if (send_error || ended) {
            co_return;
        }
        auto [answer_error] = co_await feed.answered.async_receive(kTuple);
        if (answer_error) {
            co_return;
        }
    }
}

asio::awaitable<bool> send_text(WebSocket& ws, std::string text) {
    // The stream keeps this setting for later writes, so it is set before each one.
    ws.text(true);
    auto [error, count] = co_await ws.async_write(asio::buffer(text), kTuple);
    co_return !error;
}

asio::awaitable<bool> send_server_msg(WebSocket& ws, const ServerMsg& message) {
    return send_text(ws, write_server_msg(message));
}

void drop(WebSocket& ws) {
    boost::system::error_code ignored;
    auto& socket = beast::get_lowest_layer(ws).socket();
    // Acts on the TCP socket below TLS, so no TLS close notification is sent. Errors are ignored
    // because the socket may already be closed.
    socket.shutdown(asio::ip::tcp::socket::shutdown_both, ignored);
    socket.close(ignored);
}

asio::awaitable<void> send_frame(WebSocket& ws, std::uint16_t code, std::string_view reason,
                                 std::chrono::milliseconds bound) {
    // Beast's close waits for the peer's close (and the TLS close notification) with no end of its own;
    // the timer drops the socket at the bound, which ends it.
    const auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, bound);
    auto close = [&]() -> asio::awaitable<void> {
        const beast::websocket::close_reason why(static_cast<beast::websocket::close_code>(code),
                                                 beast::string_view(reason.data(), reason.size()));
        (void)co_await ws.async_close(why, kTuple);
        timer.cancel();
    };
    auto bounded = [&]() -> asio::awaitable<void> {
        auto [error] = co_await timer.async_wait(kTuple);
        if (!error) {
            drop(ws);
        }
    };
    // Waits for both sides, and each ends the other: a finished close cancels the timer, and an
    // expired timer drops the socket, which fails the close. The lambdas capture by reference,
    // which holds because this frame outlives them.
    auto both = close() && bounded();
    co_await std::move(both);
    drop(ws);
}

}  // namespace remote::server
