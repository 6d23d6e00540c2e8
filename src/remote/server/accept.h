#pragma once
// The server's accept loop: one task per start, ending when the shutdown watch is raised.

#include <memory>

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "remote/remote.h"

namespace remote::server {

// Accepts connections until shutdown, then closes the listener. Run it on a strand: the listener is
// touched by the accept and by the shutdown wait.
[[nodiscard]] boost::asio::awaitable<void> accept_loop(boost::asio::ip::tcp::acceptor listener,
                                                       std::shared_ptr<const RemoteServerCtx> ctx);

// One accepted connection: the TLS handshake within kHandshakeDeadline. The WebSocket session layer is
// not part of this build yet, so the connection then ends.
[[nodiscard]] boost::asio::awaitable<void> serve_connection(boost::asio::ip::tcp::socket socket,
                                                            std::shared_ptr<const RemoteServerCtx> ctx);

inline constexpr std::chrono::seconds kHandshakeDeadline{10};
// After a failed accept (no descriptor left, say) the loop pauses instead of spinning.
inline constexpr std::chrono::milliseconds kAcceptRetryPause{100};

}  // namespace remote::server
