// The task of one connection: TLS, the request head, then a television route answer or a WebSocket client.

#include <array>
#include <optional>
#include <string>
#include <utility>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/buffer.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/rfc7230.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "remote/digest.h"
#include "remote/messages/messages.h"
#include "remote/server/accept.h"
#include "remote/server/head.h"
#include "remote/server/routes.h"
#include "remote/server/websocket.h"

namespace remote::server {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using namespace asio::experimental::awaitable_operators;
using Request = http::request<http::empty_body>;

constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);
// The parser gets the whole head read by our reader, which may pass the 8,192-byte limit by one read.
constexpr std::uint32_t kParserHeaderLimit = kHeadLimit + 2 * kReadSize;

struct ReadHead {
    RequestHead head;
    std::string bytes;
    std::size_t head_length = 0;
};

// Reads until the blank line that ends the head; the stream's expiry bounds the whole read.
asio::awaitable<std::optional<ReadHead>> read_request(TlsStream& tls) {
    std::string buffer;
    buffer.reserve(kReadSize);
    std::array<char, kReadSize> chunk{};
    for (;;) {
        auto [error, count] = co_await tls.async_read_some(asio::buffer(chunk), kTuple);
        if (error || count == 0) {
            co_return std::nullopt;
        }
        buffer.append(chunk.data(), count);
        const auto scan = scan_head(buffer);
        if (scan.outcome == HeadScan::Outcome::failed) {
            co_return std::nullopt;
        }
        if (scan.outcome == HeadScan::Outcome::complete) {
            auto head = parse_head(std::string_view(buffer).substr(0, scan.head_length));
            if (!head) {
                co_return std::nullopt;
            }
            co_return ReadHead{std::move(*head), std::move(buffer), scan.head_length};
        }
    }
}

// Writes the answer, then the TLS close notification within the close bound, then closes.
asio::awaitable<void> serve(TlsStream& tls, const RequestHead& head, const RemoteServerDeps& deps) {
    const std::string response = answer(head, deps);
    auto& tcp = beast::get_lowest_layer(tls);
    // A television that stops reading does not hold the connection for ever.
    tcp.expires_after(deps.options.step_deadline);
    auto [write_error, written] = co_await asio::async_write(tls, asio::buffer(response), kTuple);
    if (!write_error) {
        tcp.expires_after(deps.options.close_bound);
        (void)co_await tls.async_shutdown(kTuple);
    }
    boost::system::error_code ignored;
    tcp.socket().shutdown(asio::ip::tcp::socket::shutdown_send, ignored);
    tcp.close();
}

// Beast's own acceptance rules, checked here first so that Beast never writes a 400 or 426: a failing
// upgrade is closed without any response. A missing Host fails too.
bool upgrade_acceptable(const Request& request) {
    if (request.version() != 11 || request.method() != http::verb::get ||
        request.find(http::field::host) == request.end()) {
        return false;
    }
    const auto connection = request.find(http::field::connection);
    if (connection == request.end() || !http::token_list{connection->value()}.exists("upgrade")) {
        return false;
    }
    const auto upgrade = request.find(http::field::upgrade);
    if (upgrade == request.end() || !http::token_list{upgrade->value()}.exists("websocket")) {
        return false;
    }
    const auto key = request.find(http::field::sec_websocket_key);
    // A key is the base64 of 16 bytes: 24 characters at most.
    if (key == request.end() || key->value().empty() || key->value().size() > 24) {
        return false;
    }
    const auto version = request.find(http::field::sec_websocket_version);
    return version != request.end() && version->value() == "13";
}

// The head as a Beast request; none when it does not parse. Bytes after the head are dropped: a client
// sends nothing before the 101.
std::optional<Request> parse_upgrade(const ReadHead& read) {
    http::request_parser<http::empty_body> parser;
    parser.header_limit(kParserHeaderLimit);
    parser.eager(false);
    boost::system::error_code error;
    const std::string_view head(read.bytes.data(), read.head_length + 4);
    parser.put(asio::buffer(head.data(), head.size()), error);
    if (error || !parser.is_header_done()) {
        return std::nullopt;
    }
    return parser.release();
}

// The first message within its deadline; none for anything else (binary, end, no ClientMsg, silence). The
// timer cancels the receive: a channel receive ends cleanly when cancelled, and no frame is lost, since the
// reader keeps a frame that was not taken. The receive answers to the timer's signal alone, so the task's
// own cancellation (the server group's stop) is passed on to that signal.
asio::awaitable<std::optional<ClientMsg>> first_message(FrameFeed& feed, std::chrono::milliseconds deadline) {
    const auto executor = co_await asio::this_coro::executor;
    asio::steady_timer timer(executor, deadline);
    // Shared with the timer's handler, which may already be queued when the receive wins.
    const auto expired = std::make_shared<asio::cancellation_signal>();
    timer.async_wait([expired](boost::system::error_code error) {
        if (!error) {
            expired->emit(asio::cancellation_type::terminal);
        }
    });
    // The slot that the task's cancellation reaches, held for the receive alone.
    const auto state = co_await asio::this_coro::cancellation_state;
    state.slot().assign([expired](asio::cancellation_type type) { expired->emit(type); });
    auto receive = feed.frames.async_receive(asio::bind_cancellation_slot(expired->slot(), kTuple));
    auto [error, frame] = co_await std::move(receive);
    state.slot().clear();
    timer.cancel();
    if (error || frame.kind != Frame::Kind::text) {
        co_return std::nullopt;
    }
    feed.done();
    co_return read_client_msg(frame.text);
}

// Everything after the WebSocket handshake, beside the connection's reader.
asio::awaitable<void> serve_client(WebSocket& ws, FrameFeed& feed,
                                   runtime::BroadcastReceiver<std::string> events,
                                   std::shared_ptr<const RemoteServerDeps> deps) {
    const auto bound = deps->options.close_bound;
    auto first = first_message(feed, deps->options.first_message_deadline);
    const auto message = co_await std::move(first);
    std::optional<std::string> device;
    if (!message) {
        auto closing = send_frame(ws, close_code::kExpectedPairOrHello.code,
                                  close_code::kExpectedPairOrHello.reason, bound);
        co_await std::move(closing);
    } else if (const auto* hello = std::get_if<HelloMsg>(&*message)) {
        device = deps->store->find(sha256_hex(hello->token));
        if (!device) {
            auto closing = send_frame(ws, close_code::kUnpaired.code, close_code::kUnpaired.reason, bound);
            co_await std::move(closing);
        }
    } else {
        auto pairing = pair_on_connection(ws, std::get<PairMsg>(*message), *deps);
        device = co_await std::move(pairing);
    }
    if (device) {
        auto session = session_loop(*deps, ws, feed, std::move(events), std::move(*device));
        co_await std::move(session);
    }
    feed.close();
    drop(ws);
}

asio::awaitable<void> serve_websocket(TlsStream tls, const ReadHead& read,
                                      std::shared_ptr<const RemoteServerDeps> deps) {
    const auto request = parse_upgrade(read);
    if (!request || !upgrade_acceptable(*request)) {
        co_return;
    }
    WebSocket ws(std::move(tls));
    beast::get_lowest_layer(ws).expires_never();
    // Only the handshake (and a close) is timed; no idle timeout and no pings of Beast's own.
    ws.set_option(
        websocket::stream_base::timeout{deps->options.step_deadline, websocket::stream_base::none(), false});
    ws.read_message_max(kReadMessageMax);
    auto [accept_error] = co_await ws.async_accept(*request, kTuple);
    if (accept_error) {
        co_return;
    }
    // Subscribed before the hello lookup, so a removal in between still reaches the session.
    auto events = deps->events.subscribe();
    const auto executor = co_await asio::this_coro::executor;
    FrameFeed feed(executor);
    auto reader = read_frames(ws, feed);
    auto client = serve_client(ws, feed, std::move(events), deps);
    co_await (std::move(reader) && std::move(client));
}

}  // namespace

asio::awaitable<void> handle_connection(asio::ip::tcp::socket socket,
                                        std::shared_ptr<const RemoteServerDeps> deps) {
    TlsStream tls(beast::tcp_stream(std::move(socket)), *deps->tls);
    auto& tcp = beast::get_lowest_layer(tls);
    tcp.expires_after(deps->options.step_deadline);
    auto [handshake_error] = co_await tls.async_handshake(asio::ssl::stream_base::server, kTuple);
    if (handshake_error) {
        co_return;
    }
    tcp.expires_after(deps->options.step_deadline);
    auto reading = read_request(tls);
    const auto read = co_await std::move(reading);
    if (!read) {
        co_return;
    }
    if (!read->head.upgrade) {
        auto answering = serve(tls, read->head, *deps);
        co_await std::move(answering);
        co_return;
    }
    auto websocket = serve_websocket(std::move(tls), *read, std::move(deps));
    co_await std::move(websocket);
}

}  // namespace remote::server
