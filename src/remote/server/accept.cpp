#include "remote/server/accept.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "remote/server/lan.h"

namespace remote::server {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

}  // namespace

asio::awaitable<void> accept_loop(tcp::acceptor listener, std::shared_ptr<const RemoteServerDeps> ctx,
                                  runtime::TaskGroup& connections) {
    auto shutdown = ctx->shutdown;
    const auto executor = co_await asio::this_coro::executor;
    while (!shutdown.borrow() && !shutdown.closed()) {
        // Each connection lives on a strand of its own, its socket included: the TLS and WebSocket layers run
        // their timers on the socket's executor, which must be the strand its coroutines run on.
        const auto strand = asio::make_strand(executor);
        auto accepted = listener.async_accept(strand, asio::as_tuple(asio::use_awaitable));
        auto stopping = shutdown.changed();
        auto outcome = co_await (std::move(accepted) || std::move(stopping));
        if (outcome.index() == 1) {
            continue;  // the loop condition reads the new value
        }
        auto [error, socket] = std::get<0>(std::move(outcome));
        if (error) {
            asio::steady_timer pause(executor, kAcceptRetryPause);
            co_await pause.async_wait(asio::as_tuple(asio::use_awaitable));
            continue;
        }
        boost::system::error_code peer_error;
        const auto peer = socket.remote_endpoint(peer_error);
        if (peer_error || !is_lan_peer(peer.address())) {
            socket.close(peer_error);
            continue;
        }
        // Each connection ends by itself: its deadlines bound every phase before a session, and a session
        // ends with the shutdown watch; the group's stop ends it at once.
        // Refused once the group has stopped, which ends this loop too: the socket goes with the task.
        if (!connections.spawn(strand, handle_connection(tcp::socket(std::move(socket)), ctx))) {
            break;
        }
    }
    boost::system::error_code ignored;
    listener.close(ignored);
}

}  // namespace remote::server
