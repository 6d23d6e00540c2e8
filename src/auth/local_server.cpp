#include "auth/local_server.h"

#include <vector>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <nlohmann/json.hpp>

#include "auth/sign_in.h"
#include "auth/user.h"
#include "runtime/async/task_group.h"
#include "runtime/text/json.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc once the frame of the callback task is
// inlined into start(), but not into the matching member operator delete, and calls the pair mismatched.
// Both go through asio's own recycling allocator; the warning is wrong for this file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace auth::local_server {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

constexpr auto kTupleAwaitable = asio::as_tuple(asio::use_awaitable);

std::string page(std::string_view title, std::string_view heading, std::string_view paragraph) {
    std::string out = "<!doctype html><html lang=\"en\"><head><meta charset=\"utf-8\"><title>";
    out.append(title);
    out.append(
        "</title><style>html,body{height:100%;margin:0}"
        "body{font-family:system-ui,-apple-system,Segoe UI,sans-serif;"
        "background:linear-gradient(#0ea5e9,#0c4a6e);color:#fff;display:flex;align-items:center;"
        "justify-content:center;text-align:center;padding:2rem}"
        "h1{font-size:2rem;margin:0 0 0.5rem}p{opacity:0.85}</style></head><body><div><h1>");
    out.append(heading);
    out.append("</h1><p>");
    out.append(paragraph);
    out.append("</p></div></body></html>");
    return out;
}

// Reads until the first line feed, kRequestLimit bytes or the end of the stream. None when the deadline
// passed first; an empty optional error for a read failure (the attempt then ends without page or event).
struct Read {
    bool timed_out = false;
    bool failed = false;
    std::string bytes;
};

asio::awaitable<Read> read_request(tcp::socket& socket, asio::steady_timer& deadline) {
    Read read;
    std::vector<char> buffer(kRequestLimit);
    while (read.bytes.size() < kRequestLimit && read.bytes.find('\n') == std::string::npos) {
        auto outcome =
            co_await (socket.async_read_some(asio::buffer(buffer.data(), kRequestLimit - read.bytes.size()),
                                             kTupleAwaitable) ||
                      deadline.async_wait(kTupleAwaitable));
        if (outcome.index() == 1) {
            read.timed_out = true;
            co_return read;
        }
        const auto [error, count] = std::get<0>(outcome);
        read.bytes.append(buffer.data(), count);
        if (error == asio::error::eof) {
            break;
        }
        if (error) {
            read.failed = true;
            co_return read;
        }
    }
    co_return read;
}

// The text can carry the system's error message, which need not be valid UTF-8 in every locale; the
// lenient dump replaces bad bytes instead of throwing inside the callback task, where the event would
// be lost.
void emit_error(runtime::AppHandle& app, std::string_view text) {
    app.emit(kErrorEvent, runtime::json::dump(nlohmann::json(std::string(text))));
}

asio::awaitable<std::expected<db::User, AuthError>> handle(const Attempt& attempt,
                                                           const openid::Expected& expected,
                                                           const std::string& request) {
    const auto callback = openid::parse_callback(expected.port, openid::request_target(request));
    if (!callback) {
        co_return std::unexpected(AuthError(OpenIdError{OpenIdError::Kind::invalid_callback}));
    }
    auto steam_id = co_await verify(attempt.product.web.http, *callback, expected, attempt.nonces);
    if (!steam_id) {
        co_return std::unexpected(AuthError(std::move(steam_id.error())));
    }
    co_return co_await complete_sign_in(*attempt.db, attempt.product, std::move(*steam_id));
}

// The task's owner has asked it to end (the program is ending): no page and no event then. Awaiting
// anything more would throw.
bool stopping(const asio::cancellation_state& state) {
    return state.cancelled() != asio::cancellation_type::none;
}

asio::awaitable<void> serve(tcp::acceptor acceptor, Attempt attempt, openid::Expected expected,
                            std::chrono::steady_clock::duration limit) {
    const auto executor = co_await asio::this_coro::executor;
    asio::steady_timer deadline(executor);
    deadline.expires_after(limit);
    tcp::socket socket(executor);
    auto accepted =
        co_await (acceptor.async_accept(socket, kTupleAwaitable) || deadline.async_wait(kTupleAwaitable));
    if (stopping(co_await asio::this_coro::cancellation_state)) {
        co_return;
    }
    if (accepted.index() == 1) {
        emit_error(attempt.app, "auth_timeout");
        co_return;
    }
    if (const auto [error] = std::get<0>(accepted); error) {
        emit_error(attempt.app, "accept_error: " + error.message());
        co_return;
    }
    const Read read = co_await read_request(socket, deadline);
    if (stopping(co_await asio::this_coro::cancellation_state)) {
        co_return;
    }
    if (read.timed_out) {
        emit_error(attempt.app, "auth_timeout");
        co_return;
    }
    if (read.failed) {
        co_return;
    }
    const auto outcome = co_await handle(attempt, expected, read.bytes);
    const std::string reply = page_reply(outcome.has_value());
    co_await asio::async_write(socket, asio::buffer(reply), kTupleAwaitable);
    boost::system::error_code ignored;
    socket.shutdown(tcp::socket::shutdown_send, ignored);
    if (outcome) {
        attempt.app.emit(kSignedInEvent, serialize(*outcome));
    } else {
        emit_error(attempt.app, error_code(outcome.error()));
    }
    socket.close(ignored);
    acceptor.close(ignored);
}

}  // namespace

std::string page_reply(bool success) {
    const std::string body =
        success ? page("Signed in \xE2\x80\x94 Lumenhaven", "You&rsquo;re signed in.",
                       "You can close this tab and return to Lumenhaven.")
                : page("Sign-in failed \xE2\x80\x94 Lumenhaven", "Sign-in didn&rsquo;t complete.",
                       "You can close this tab and try again in Lumenhaven.");
    return "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
           std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::expected<std::string, boost::system::error_code> start(runtime::TaskGroup& tasks,
                                                            const asio::any_io_executor& executor,
                                                            Attempt attempt,
                                                            std::chrono::steady_clock::duration deadline) {
    boost::system::error_code error;
    tcp::acceptor acceptor(executor);
    const tcp::endpoint loopback(asio::ip::address_v4::loopback(), 0);
    acceptor.open(loopback.protocol(), error);
    if (!error) {
        acceptor.bind(loopback, error);
    }
    if (!error) {
        acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        return std::unexpected(error);
    }
    const auto local = acceptor.local_endpoint(error);
    if (error) {
        return std::unexpected(error);
    }
    auto state = openid::new_state();
    if (!state) {
        return std::unexpected(boost::system::errc::make_error_code(boost::system::errc::io_error));
    }
    openid::Expected expected{local.port(), std::move(*state), attempt.provider};
    std::string url = openid::login_url(expected.provider, expected.port, expected.state);
    // A stopped group (the exit) refuses the attempt; its listener closes with it and the start fails.
    if (!tasks.spawn(serve(std::move(acceptor), std::move(attempt), std::move(expected), deadline))) {
        return std::unexpected(asio::error::make_error_code(asio::error::operation_aborted));
    }
    return url;
}

}  // namespace auth::local_server
