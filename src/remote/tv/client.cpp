/*
 * Sends one HTTP request to a television and hands back the status and body, or nothing when the
 * exchange fails. The GET and POST entry points share one coroutine that connects, writes, reads
 * and shuts the connection down. Nothing is kept between calls, so many can run at once. An HTTP
 * error status still counts as a reply, and callers judge it themselves.
 */
#include "remote/tv/client.h"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>

#include "remote/tv/networks.h"

namespace remote::tv {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using asio::ip::tcp;

asio::awaitable<std::optional<TvReply>> exchange(TvTarget target, http::verb verb, std::string target_path) {
    beast::tcp_stream stream(co_await asio::this_coro::executor);
    // One deadline for connect, write and read together.
    stream.expires_after(target.limit);
    const tcp::endpoint peer(asio::ip::address_v4(target.address), target.port);
    // as_tuple delivers failures, a passed deadline included, as error values, so an unreachable
    // address gives an empty result and no exception.
    auto [connect_error] = co_await stream.async_connect(peer, asio::as_tuple(asio::use_awaitable));
    if (connect_error) {
        co_return std::nullopt;
    }
    // 11 is Beast's notation for HTTP/1.1.
    http::request<http::empty_body> request{verb, target_path, 11};
    request.set(http::field::host, ipv4_text(target.address) + ":" + std::to_string(target.port));
    request.set(http::field::connection, "close");
    if (verb == http::verb::post) {
        // An empty_body request gets no length by itself here, so the POST states its zero length
        // outright.
        request.content_length(0);
    }
    auto [write_error, written] =
        co_await http::async_write(stream, request, asio::as_tuple(asio::use_awaitable));
    if (write_error) {
        co_return std::nullopt;
    }
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    // Must be set before the read; a longer body then ends it with an error.
    parser.body_limit(kBodyCap);
    auto [read_error, read] =
        co_await http::async_read(stream, buffer, parser, asio::as_tuple(asio::use_awaitable));
    if (read_error) {
        co_return std::nullopt;
    }
    // The reply is already complete, so a failed shutdown changes nothing.
    beast::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    auto response = parser.release();
    co_return TvReply{response.result_int(), std::move(response.body())};
}

}  // namespace

asio::awaitable<std::optional<TvReply>> tv_get(TvTarget target, std::string path) {
    return exchange(target, http::verb::get, std::move(path));
}

asio::awaitable<std::optional<TvReply>> tv_post(TvTarget target, std::string path_and_query) {
    return exchange(target, http::verb::post, std::move(path_and_query));
}

}  // namespace remote::tv
