#pragma once
// The server's accept loop and the task of one connection.

#include <chrono>
#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "remote/remote.h"

namespace remote::server {

// Accepts connections until shutdown, then closes the listener; each connection is a task of
// `connections`. Peers off the local network are closed at once. Run it on a strand: the listener is
// touched by the accept and by the shutdown wait.
[[nodiscard]] boost::asio::awaitable<void> accept_loop(boost::asio::ip::tcp::acceptor listener,
                                                       std::shared_ptr<const RemoteServerDeps> ctx,
                                                       runtime::TaskGroup& connections);

// One accepted connection, on a strand of its own: TLS, the request head, then either one television
// route answer or a WebSocket client (first message, pairing or hello, session). Every failure ends only
// this connection.
[[nodiscard]] boost::asio::awaitable<void> handle_connection(boost::asio::ip::tcp::socket socket,
                                                             std::shared_ptr<const RemoteServerDeps> ctx);

// After a failed accept (no descriptor left, say) the loop pauses instead of spinning.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

}  // namespace remote::server
