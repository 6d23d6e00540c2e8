/*
 * Runs a small HTTP server on one background thread, with a coroutine that accepts connections and
 * another for each connection. A session reads a request, has answer() record it and run the
 * matching handler, waits out any delay or hold, then sends the reply in the mode it asks for and
 * reads on if the connection can be reused. Test threads reach the routes, records and in-flight
 * log through a mutex, and the hold flags through atomics. The public class forwards to Impl, and
 * the free functions at the end build a download route and find a refused port.
 */
#include "support/fake_http_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <pthread.h>

#include "runtime/text/unicode.h"

namespace test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
using asio::ip::tcp;

// The comparison is exact, which works because session() lower-cases names as it records them.
// With a repeated header the first value is returned.
std::optional<std::string> RecordedRequest::header(std::string_view lower_name) const {
    for (const auto& [name, value] : headers) {
        if (name == lower_name) {
            return value;
        }
    }
    return std::nullopt;
}

class FakeHttpServer::Impl {
  public:
    // Port 0 lets the system choose a free one. The acceptor is already listening when the
    // constructor ends, so a client may connect at once, even before the thread has begun to run.
    Impl() : acceptor_(io_, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)), gate_(io_) {
        port_ = acceptor_.local_endpoint().port();
        // The gate never expires by itself; a wait on it ends only through a cancel.
        gate_.expires_at(asio::steady_timer::time_point::max());
        // Spawned before the thread starts, so that run() finds work; the pending accept then
        // keeps it from returning.
        asio::co_spawn(io_, accept_loop(), asio::detached);
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "fake-http");
            io_.run();
        });
    }

    // The order matters: closing_ is set before the loop stops, and the thread is joined before
    // any member goes. Sessions still suspended are destroyed with io_, and their Open destructors
    // must find closing_ set, because mutex_ and the log are gone by then.
    ~Impl() {
        closing_ = true;
        io_.stop();
        thread_.join();
    }

    void route(std::string method, std::string path, FakeHandler handler) {
        const std::lock_guard lock(mutex_);
        routes_[{std::move(method), std::move(path)}] = std::move(handler);
    }

    void hold() { held_ = true; }
    void release() {
        // released_ is never cleared, so after the first release a reply marked `held` waits only
        // while a new hold() is in force.
        released_ = true;
        held_ = false;
        // Timers must not be touched from two threads at once, so the cancel runs on the I/O
        // thread. The flags change first: a session that still saw the old values has begun its
        // wait by the time the cancel runs, and is woken by it.
        asio::post(io_, [this] { gate_.cancel(); });
    }

    [[nodiscard]] std::uint16_t port() const { return port_; }

    [[nodiscard]] std::vector<RecordedRequest> requests() const {
        const std::lock_guard lock(mutex_);
        return records_;
    }

    [[nodiscard]] bool wait_for_requests(std::string_view prefix, std::size_t count,
                                         std::chrono::milliseconds timeout) const {
        std::unique_lock lock(mutex_);
        // Counts over all records since the server started, not since this call, so requests that
        // came earlier satisfy the wait at once.
        return recorded_.wait_for(lock, timeout, [&] {
            return static_cast<std::size_t>(
                       std::count_if(records_.begin(), records_.end(),
                                     [&](const auto& r) { return r.path().starts_with(prefix); })) >= count;
        });
    }

    // Replays the log with a running count. Open, open, close, open gives 1, 2, 1, 2, so the
    // result is 2.
    [[nodiscard]] std::size_t max_in_flight(std::string_view prefix) const {
        const std::lock_guard lock(mutex_);
        std::size_t open = 0;
        std::size_t most = 0;
        for (const auto& [path, opens] : in_flight_events_) {
            if (!path.starts_with(prefix)) {
                continue;
            }
            if (opens) {
                most = std::max(most, ++open);
            } else {
                --open;
            }
        }
        return most;
    }

  private:
    asio::awaitable<void> accept_loop() {
        for (;;) {
            boost::system::error_code ec;
            tcp::socket socket =
                co_await acceptor_.async_accept(asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                co_return;
            }
            // Each connection gets its own coroutine, so a delayed or held reply on one does not
            // keep the others from being served.
            asio::co_spawn(io_, session(std::move(socket)), asio::detached);
        }
    }

    // The handler is copied under the lock and called after it is released. It may therefore call
    // route() or requests() on this server without deadlock, and replacing its route meanwhile
    // does not destroy the copy that is running.
    FakeResponse answer(const RecordedRequest& request) {
        FakeHandler handler;
        {
            const std::lock_guard lock(mutex_);
            // Recorded before the handler runs and before any hold, so a test can wait for a
            // request to arrive and only then release its reply.
            records_.push_back(request);
            recorded_.notify_all();
            if (const auto found = routes_.find({request.method, request.path()}); found != routes_.end()) {
                handler = found->second;
            } else {
                // A route whose path ends in "*" serves every path that starts with the text before it.
                for (const auto& [key, candidate] : routes_) {
                    // The first match in map order wins, not the longest prefix: with "/a*" and
                    // "/a/b*" both registered, "/a/b/c" goes to "/a*", since '*' sorts before '/'.
                    if (key.first == request.method && key.second.ends_with('*') &&
                        request.path().starts_with(
                            std::string_view(key.second).substr(0, key.second.size() - 1))) {
                        handler = candidate;
                        break;
                    }
                }
            }
        }
        if (!handler) {
            return FakeResponse{.status = 404, .body = "no route"};
        }
        try {
            // A handler's exception becomes a 500 with its text as the body, so the client still
            // gets an answer.
            return handler(request);
        } catch (const std::exception& e) {
            return FakeResponse{.status = 500, .body = e.what()};
        }
    }

    asio::awaitable<void> session(tcp::socket socket) {
        // Lives across the loop because a read may take in bytes of the next request, which the
        // next turn needs.
        beast::flat_buffer buffer;
        for (;;) {
            boost::system::error_code ec;
            http::request<http::string_body> request;
            co_await http::async_read(socket, buffer, request, asio::redirect_error(asio::use_awaitable, ec));
            if (ec) {
                co_return;
            }
            RecordedRequest record{
                std::string(request.method_string()), std::string(request.target()), {}, request.body()};
            for (const auto& field : request) {
                record.headers.emplace_back(runtime::unicode::to_lower_ascii(field.name_string()),
                                            std::string(field.value()));
            }
            // The handler runs right here on the I/O thread, so one that blocks stops every
            // connection, not just its own.
            const FakeResponse reply = answer(record);
            // Counted open until the reply is out or the session ends, whichever comes first.
            struct Open {
                Impl& self;
                std::string path;
                // A destructor covers each way out: the next turn of the loop, the return after a
                // failed send, and the destruction of a suspended session.
                ~Open() { self.note_in_flight(path, false); }
            } open{*this, record.path()};
            note_in_flight(open.path, true);
            if (reply.delay.count() > 0) {
                asio::steady_timer timer(io_, reply.delay);
                co_await timer.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            }
            // Checked again after each wake, since a new hold() may have come in between. The
            // error code is ignored because a cancelled wait is the normal way to wake.
            while (held_ || (reply.held && !released_)) {
                co_await gate_.async_wait(asio::redirect_error(asio::use_awaitable, ec));
            }
            if (!co_await send(socket, request, reply)) {
                co_return;
            }
        }
    }

    void note_in_flight(const std::string& path, bool opens) {
        if (closing_) {
            return;  // sessions torn down with the io_context, after the members below are gone
        }
        const std::lock_guard lock(mutex_);
        in_flight_events_.emplace_back(path, opens);
    }

    // The status replaces the one given at construction. insert() adds a field without replacing
    // one of the same name, so a reply can carry repeated headers.
    template <class Body>
    static void fill_head(http::response<Body>& response, const FakeResponse& reply) {
        response.result(reply.status);
        for (const auto& [name, value] : reply.headers) {
            response.insert(name, value);
        }
    }

    // The head of the whole body and its first half, as a server that goes quiet or drops mid-body sends.
    static asio::awaitable<void> send_head_and_half(tcp::socket& socket,
                                                    const http::request<http::string_body>& request,
                                                    const FakeResponse& reply,
                                                    boost::system::error_code& ec) {
        // The token stores each result in the caller's ec, which the stall mode then uses to
        // decide whether to go on reading.
        auto token = asio::redirect_error(asio::use_awaitable, ec);
        http::response<http::empty_body> response{http::status::ok, request.version()};
        fill_head(response, reply);
        // The length promises the whole body while only half follows: a body of 10 bytes announces
        // 10 and sends 5, so the client keeps expecting the rest.
        response.content_length(reply.body.size());
        http::response_serializer<http::empty_body> serializer{response};
        co_await http::async_write_header(socket, serializer, token);
        const std::string_view half = std::string_view(reply.body).substr(0, reply.body.size() / 2);
        co_await asio::async_write(socket, asio::buffer(half), token);
    }

    // Returns whether the connection stays usable for another request.
    asio::awaitable<bool> send(tcp::socket& socket, const http::request<http::string_body>& request,
                               const FakeResponse& reply) {
        boost::system::error_code ec;
        auto token = asio::redirect_error(asio::use_awaitable, ec);
        switch (reply.mode) {
            case FakeResponse::Mode::whole: {
                if (reply.bytes_per_second > 0) {
                    co_return co_await send_paced(socket, request, reply);
                }
                http::response<http::string_body> response{http::status::ok, request.version()};
                fill_head(response, reply);
                response.body() = reply.body;
                // Sets Content-Length from the body, so it has to come after the body is assigned.
                response.prepare_payload();
                response.keep_alive(request.keep_alive());
                co_await http::async_write(socket, response, token);
                co_return !ec && request.keep_alive();
            }
            case FakeResponse::Mode::chunked: {
                http::response<http::empty_body> response{http::status::ok, request.version()};
                fill_head(response, reply);
                response.chunked(true);
                response.keep_alive(request.keep_alive());
                http::response_serializer<http::empty_body> serializer{response};
                co_await http::async_write_header(socket, serializer, token);
                // At least 1, because a step of 0 would never move `at` forward and the loop would
                // not end.
                const std::size_t step = std::max<std::size_t>(reply.chunk_size, 1);
                for (std::size_t at = 0; !ec && at < reply.body.size(); at += step) {
                    // substr() shortens the last piece: 10 bytes with a chunk size of 4 go out as
                    // 4, 4 and 2.
                    const std::string_view piece = std::string_view(reply.body).substr(at, step);
                    co_await asio::async_write(socket, http::make_chunk(asio::buffer(piece)), token);
                }
                if (!ec) {
                    // The closing chunk tells the client that the body is complete.
                    co_await asio::async_write(socket, http::make_chunk_last(), token);
                }
                co_return !ec && request.keep_alive();
            }
            case FakeResponse::Mode::stall: {
                co_await send_head_and_half(socket, request, reply, ec);
                // Silence until the client gives up and closes.
                char byte = 0;
                // Whatever the client sends is read and dropped; the loop ends with the error that
                // its close brings.
                while (!ec) {
                    co_await socket.async_read_some(asio::buffer(&byte, 1), token);
                }
                co_return false;
            }
            case FakeResponse::Mode::cut: {
                co_await send_head_and_half(socket, request, reply, ec);
                // Lingering with a timeout of 0 makes close() drop the connection with an RST
                // instead of the usual orderly FIN.
                socket.set_option(asio::socket_base::linger(true, 0), ec);
                socket.close(ec);
                co_return false;
            }
            case FakeResponse::Mode::reset:
                // Nothing has been written at this point, but the request is already recorded and
                // its handler has run, so tests can still count it.
                socket.set_option(asio::socket_base::linger(true, 0), ec);
                socket.close(ec);
                co_return false;
        }
        co_return false;
    }

    // The body in 16 KiB pieces, each sent no earlier than the pace allows.
    asio::awaitable<bool> send_paced(tcp::socket& socket, const http::request<http::string_body>& request,
                                     const FakeResponse& reply) {
        boost::system::error_code ec;
        auto token = asio::redirect_error(asio::use_awaitable, ec);
        http::response<http::empty_body> response{http::status::ok, request.version()};
        fill_head(response, reply);
        response.content_length(reply.body.size());
        response.keep_alive(request.keep_alive());
        http::response_serializer<http::empty_body> serializer{response};
        co_await http::async_write_header(socket, serializer, token);
        constexpr std::size_t kPieceSize = 16 * 1024;
        const auto start = std::chrono::steady_clock::now();
        asio::steady_timer timer(io_);
        for (std::size_t at = 0; !ec && at < reply.body.size(); at += kPieceSize) {
            // Each due time is measured from the start, not from the previous piece, so slow
            // writes do not add up to a drift. At 16384 bytes per second, a body of 40000 bytes
            // goes out at 0, 1 and 2 seconds, the last piece being 7232 bytes.
            const auto due =
                start + std::chrono::nanoseconds(static_cast<std::int64_t>(
                            static_cast<double>(at) * 1e9 / static_cast<double>(reply.bytes_per_second)));
            timer.expires_at(due);
            co_await timer.async_wait(token);
            // Clears the timer's result, so that only the write below decides whether the loop
            // goes on.
            ec = {};
            const std::string_view piece = std::string_view(reply.body).substr(at, kPieceSize);
            co_await asio::async_write(socket, asio::buffer(piece), token);
        }
        co_return !ec && request.keep_alive();
    }

    // Declared before io_ so that it outlives the sessions that io_'s destruction tears down.
    std::atomic<bool> closing_{false};
    // Declared before the acceptor and the gate, which are built on it and must be destroyed
    // first.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    asio::steady_timer gate_;  // held replies wait on it; release() cancels the wait
    std::atomic<bool> held_{false};
    std::atomic<bool> released_{false};
    std::uint16_t port_ = 0;

    mutable std::mutex mutex_;                  // guards routes_ and records_
    mutable std::condition_variable recorded_;  // a request joined records_
    std::map<std::pair<std::string, std::string>, FakeHandler> routes_;
    std::vector<RecordedRequest> records_;
    // Also guarded by mutex_. It is kept as a log of all paths because the prefix to count is
    // known only when max_in_flight() is called.
    std::vector<std::pair<std::string, bool>> in_flight_events_;  // (path, opened) in the order they happened

    std::thread thread_;
};

FakeHttpServer::FakeHttpServer() : impl_(std::make_unique<Impl>()) {}
// Defaulted here, where Impl is complete, as the unique_ptr needs in order to delete it.
FakeHttpServer::~FakeHttpServer() = default;

void FakeHttpServer::route(std::string method, std::string path, FakeHandler handler) {
    impl_->route(std::move(method), std::move(path), std::move(handler));
}
void FakeHttpServer::hold() {
    impl_->hold();
}
void FakeHttpServer::release() {
    impl_->release();
}
std::uint16_t FakeHttpServer::port() const {
    return impl_->port();
}
std::string FakeHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port()) + std::string(path);
}
std::vector<RecordedRequest> FakeHttpServer::requests() const {
    return impl_->requests();
}
std::size_t FakeHttpServer::request_count() const {
    return impl_->requests().size();
}
bool FakeHttpServer::wait_for_requests(std::string_view path_prefix, std::size_t count,
                                       std::chrono::milliseconds timeout) const {
    return impl_->wait_for_requests(path_prefix, count, timeout);
}
std::size_t FakeHttpServer::max_in_flight(std::string_view path_prefix) const {
    return impl_->max_in_flight(path_prefix);
}

void serve_downloads(FakeHttpServer& server, std::uint64_t bytes_per_second, DownloadShape shape) {
    // Shared because answer() copies the handler for each request; a plain counter inside it would
    // be copied too and start from 0 every time.
    auto counter = std::make_shared<std::atomic<int>>(0);
    server.route("GET", "/__down", [bytes_per_second, shape, counter](const RecordedRequest& request) {
        const auto at = request.target.find("bytes=");
        // Skips the 6 characters of "bytes=", and stoull stops at the first non-digit, so
        // "bytes=100&x=1" gives 100. Without the parameter the body is empty; a value that is not
        // a number throws, which answer() turns into a 500.
        const std::uint64_t bytes = at == std::string::npos ? 0 : std::stoull(request.target.substr(at + 6));
        FakeResponse reply{.status = 200, .body = std::string(bytes, '\0')};
        reply.headers.emplace_back("Content-Type", "application/octet-stream");
        reply.bytes_per_second = bytes_per_second;
        // The old value is taken, so the first request is number 0.
        const int number = (*counter)++;
        if (shape) {
            // Called last, so it can override everything set above, the pace included.
            shape(number, reply);
        }
        return reply;
    });
}

std::uint16_t closed_port() {
    asio::io_context io;
    tcp::acceptor acceptor(io, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0));
    // Read before the close, since a closed acceptor no longer has a local endpoint.
    const auto port = acceptor.local_endpoint().port();
    acceptor.close();
    return port;
}

}  // namespace test_support
