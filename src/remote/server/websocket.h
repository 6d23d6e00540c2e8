#pragma once
// The WebSocket side of a connection, shared by the connection task, the pairing on a connection and the
// session loop. Beast comes in here only; include this header from the server's own .cpp files.

#include <chrono>
#include <cstdint>
#include <string>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "remote/messages/types.h"
#include "remote/remote.h"

namespace remote::server {

using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;
using WebSocket = boost::beast::websocket::stream<TlsStream>;

// A message above this ends the connection; nothing a phone sends comes near it.
inline constexpr std::size_t kReadMessageMax = std::size_t{64} * 1024;

// One complete message from the client, or the end of its stream.
struct Frame {
    enum class Kind { text, binary, ended } kind = Kind::ended;
    std::string text;
};

// The hand-over between a connection's one reader and its main coroutine: the reader posts a frame and
// reads the next only after the main coroutine has answered it, so requests are answered in order. Both
// run on the connection's strand.
struct FrameFeed {
    explicit FrameFeed(const boost::asio::any_io_executor& executor)
        : frames(executor, 1), answered(executor, 1) {}
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code, Frame)> frames;
    boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> answered;

    // Lets the reader go on to the next frame.
    void done() { (void)answered.try_send(boost::system::error_code{}); }
    // Ends the reader's wait on either channel. In Boost 1.81 a cancelled receive leaves a buffered channel
    // taking the next send as a waiter, which close() alone never completes: the reader's last frame after
    // a session that ended by itself (a close of ours) would hold the connection's task for ever.
    void close() {
        frames.cancel();
        frames.close();
        answered.cancel();
        answered.close();
    }
};

// Reads frames until the stream ends or the feed closes. The only reader of `ws` while it runs: a Beast
// read cannot be cancelled without leaving the stream unusable, so it is never raced.
[[nodiscard]] boost::asio::awaitable<void> read_frames(WebSocket& ws, FrameFeed& feed);

// Sends `message` as one text message; false when the send failed.
// send_server_msg writes the message out before it returns the send.
//
// g++ 12 mishandles objects with destructors (temporaries, and the by-value arguments of a coroutine call)
// that live in a full-expression holding a co_await: it may destroy them twice. Every call of a coroutine in
// this folder is therefore made in a statement of its own, and only the named result is awaited.
[[nodiscard]] boost::asio::awaitable<bool> send_server_msg(WebSocket& ws, const ServerMsg& message);
[[nodiscard]] boost::asio::awaitable<bool> send_text(WebSocket& ws, std::string text);
// Sends a close message within the connection's close bound and then closes the socket, without waiting
// for the peer's answer. Errors are not reported.
[[nodiscard]] boost::asio::awaitable<void> send_frame(WebSocket& ws, std::uint16_t code,
                                                      std::string_view reason,
                                                      std::chrono::milliseconds bound);
// Closes the socket now; pending operations end with an error.
void drop(WebSocket& ws);

// The pairing procedure on a connection: the new device's id when the connection goes on to a session,
// none when it has ended (after its own error reply and close).
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> pair_on_connection(
    WebSocket& ws, const PairMsg& message, const RemoteServerDeps& deps);

// The session of a paired device; returns when it has ended.
[[nodiscard]] boost::asio::awaitable<void> session_loop(const RemoteServerDeps& deps, WebSocket& ws,
                                                        FrameFeed& feed,
                                                        runtime::BroadcastReceiver<std::string> events,
                                                        std::string device_id);

}  // namespace remote::server
