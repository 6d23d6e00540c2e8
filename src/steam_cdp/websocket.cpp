// The WebSocket side of the debugging link, over plain TCP to a loopback address and never through a proxy.
// The exchange and its deadline run on one strand, so the timer that closes the socket never races an
// operation on it.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include "steam_cdp/link.h"
#include "steam_cdp/protocol.h"

namespace steam_cdp {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Socket = websocket::stream<beast::tcp_stream>;
using Result = std::expected<nlohmann::json, SteamCdpError>;

constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);

std::unexpected<SteamCdpError> not_connected() {
    return std::unexpected(SteamCdpError{SteamCdpError::Kind::NotConnected});
}

// What the exchange and its timer share; both run on the same strand.
struct Exchange {
    Socket ws;
    DebuggerAddress address;
    std::string request;
    // Set once the reply (or a script error) is known; the close that follows cannot change it.
    std::optional<Result> outcome;
    bool expired = false;
};

asio::awaitable<bool> open(Exchange& x) {
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto [resolve_error, endpoints] =
        co_await resolver.async_resolve(x.address.host, x.address.port, kUseTuple);
    if (resolve_error || x.expired) {
        co_return false;
    }
    auto [connect_error, endpoint] =
        co_await beast::get_lowest_layer(x.ws).async_connect(endpoints, kUseTuple);
    if (connect_error || x.expired) {
        co_return false;
    }
    // Small request and reply messages: Nagle's algorithm would hold them for the peer's delayed ACK.
    beast::error_code ignored;
    beast::get_lowest_layer(x.ws).socket().set_option(tcp::no_delay(true), ignored);
    // A plain RFC 6455 handshake: no Origin, sub-protocol or extension, and no user agent either.
    x.ws.set_option(websocket::stream_base::decorator(
        [](websocket::request_type& request) { request.erase(beast::http::field::user_agent); }));
    auto [handshake_error] =
        co_await x.ws.async_handshake(x.address.host_header, x.address.target, kUseTuple);
    co_return !handshake_error && !x.expired;
}

// Reads until the reply with id 1; binary messages and other ids are skipped.
asio::awaitable<Result> read_reply(Exchange& x) {
    beast::flat_buffer buffer;
    for (;;) {
        buffer.clear();
        auto [read_error, size] = co_await x.ws.async_read(buffer, kUseTuple);
        if (read_error || x.expired) {
            co_return not_connected();
        }
        if (!x.ws.got_text()) {
            continue;
        }
        auto reading = read_message(beast::buffers_to_string(buffer.data()));
        if (auto* error = std::get_if<SteamCdpError>(&reading)) {
            co_return std::unexpected(*error);
        }
        if (auto* reply = std::get_if<nlohmann::json>(&reading)) {
            co_return std::move(*reply);
        }
    }
}

asio::awaitable<void> run(Exchange& x) {
    if (!co_await open(x)) {
        co_return;
    }
    x.ws.text(true);
    auto [write_error, written] = co_await x.ws.async_write(asio::buffer(x.request), kUseTuple);
    if (write_error || x.expired) {
        co_return;
    }
    auto reply = co_await read_reply(x);
    if (!reply) {
        x.outcome = std::unexpected(reply.error());
        co_return;
    }
    x.outcome = reply_value(*reply);
    // Beast's close also waits for the peer's close frame; the deadline bounds that wait, and neither its
    // outcome nor a silent peer changes the value already read.
    const websocket::close_reason no_close_frame_body;
    co_await x.ws.async_close(no_close_frame_body, kUseTuple);
}

asio::awaitable<void> expire(Exchange& x, asio::steady_timer& timer) {
    auto [wait_error] = co_await timer.async_wait(kUseTuple);
    if (wait_error) {
        co_return;
    }
    x.expired = true;
    beast::error_code ignored;
    beast::get_lowest_layer(x.ws).socket().close(ignored);
}

asio::awaitable<Result> exchange_on_strand(DebuggerAddress address, std::string script,
                                           std::chrono::milliseconds limit) {
    using namespace asio::experimental::awaitable_operators;
    const auto executor = co_await asio::this_coro::executor;
    Exchange x{Socket(executor), std::move(address), evaluate_request(script), std::nullopt};
    asio::steady_timer timer(executor, limit);
    auto exchange = run(x);
    auto deadline = expire(x, timer);
    co_await (std::move(exchange) || std::move(deadline));
    if (!x.outcome) {
        co_return not_connected();
    }
    co_return std::move(*x.outcome);
}

}  // namespace

asio::awaitable<Result> evaluate_over_websocket(std::string url, std::string script,
                                                std::chrono::milliseconds limit) {
    auto address = debugger_address(url);
    if (!address) {
        co_return not_connected();
    }
    auto strand = asio::make_strand(co_await asio::this_coro::executor);
    co_return co_await asio::co_spawn(
        strand, exchange_on_strand(std::move(*address), std::move(script), limit), asio::use_awaitable);
}

}  // namespace steam_cdp
