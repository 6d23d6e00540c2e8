#include "remote/server/accept.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/ssl/stream.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace remote::server {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

}  // namespace

asio::awaitable<void> accept_loop(tcp::acceptor listener, std::shared_ptr<const RemoteServerCtx> ctx) {
    auto shutdown = ctx->shutdown;
    const auto executor = co_await asio::this_coro::executor;
    while (!shutdown.borrow() && !shutdown.closed()) {
        auto accepted = listener.async_accept(asio::as_tuple(asio::use_awaitable));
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
        asio::co_spawn(asio::make_strand(listener.get_executor()), serve_connection(std::move(socket), ctx),
                       asio::detached);
    }
    boost::system::error_code ignored;
    listener.close(ignored);
}

asio::awaitable<void> serve_connection(tcp::socket socket, std::shared_ptr<const RemoteServerCtx> ctx) {
    asio::ssl::stream<tcp::socket> stream(std::move(socket), *ctx->tls);
    asio::steady_timer deadline(co_await asio::this_coro::executor, kHandshakeDeadline);
    auto handshake =
        stream.async_handshake(asio::ssl::stream_base::server, asio::as_tuple(asio::use_awaitable));
    auto expired = deadline.async_wait(asio::as_tuple(asio::use_awaitable));
    co_await (std::move(handshake) || std::move(expired));
    boost::system::error_code ignored;
    stream.lowest_layer().close(ignored);
}

}  // namespace remote::server
