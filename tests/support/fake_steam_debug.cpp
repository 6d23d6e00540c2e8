/*
 * Runs an HTTP and WebSocket server on one background thread and lets a test script its replies
 * and read back what clients sent. An accept loop starts one coroutine per connection, which
 * answers plain requests until the connection ends or, once a request asks for an upgrade, hands
 * the socket over for frame playback. The test's thread and the I/O thread meet in the script and
 * the records, which one mutex guards. Replies and frame lists are copied under that lock, so a
 * new script applies to requests that come after it and leaves running playback as it was.
 */
#include "support/fake_steam_debug.h"

#include <mutex>
#include <thread>

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>
#include <pthread.h>

#include "runtime/text/unicode.h"

namespace test_support {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using asio::ip::tcp;

namespace {

// Failures arrive as the first element of a tuple instead of as exceptions, so a client that drops
// its connection just ends its own coroutine.
constexpr auto kUseTuple = asio::as_tuple(asio::use_awaitable);

// Copies everything into strings, so the record outlives the request. Header names are lowercased
// to make lookups independent of the client's spelling; values stay as sent, and a repeated header
// gives one entry per occurrence.
RecordedRequest record_of(const http::request<http::string_body>& request) {
    RecordedRequest record;
    record.method = std::string(request.method_string());
    record.target = std::string(request.target());
    for (const auto& field : request) {
        record.headers.emplace_back(runtime::unicode::to_lower_ascii(std::string(field.name_string())),
                                    std::string(field.value()));
    }
    record.body = request.body();
    return record;
}

}  // namespace

// The page entry comes first and has its own URL, so a client that takes the first target instead
// of matching the title ends up on a path ending in "-page".
std::string shared_context_list(const std::string& ws_url) {
    nlohmann::json list = nlohmann::json::array();
    list.push_back({{"title", "Steam"}, {"type", "page"}, {"webSocketDebuggerUrl", ws_url + "-page"}});
    list.push_back({{"title", "SharedJSContext"}, {"type", "page"}, {"webSocketDebuggerUrl", ws_url}});
    return list.dump();
}

class FakeSteamDebug::Impl {
  public:
    // Port 0 lets the system pick a free port, which has to be read back before ws_url() can be
    // used for the default list. The script is filled and the accept loop queued before the thread
    // starts: no lock is needed yet, and run() finds work instead of returning at once. The
    // acceptor already listens, so clients may connect as soon as the constructor returns.
    Impl() : acceptor_(io_, tcp::endpoint(asio::ip::make_address_v4("127.0.0.1"), 0)) {
        port_ = acceptor_.local_endpoint().port();
        list_body_ = shared_context_list(ws_url());
        frames_ = reply_with_value("null");
        asio::co_spawn(io_, accept_loop(), asio::detached);
        thread_ = std::thread([this] {
            pthread_setname_np(pthread_self(), "fake-steam-cdp");
            io_.run();
        });
    }
    ~Impl() {
        // stop() makes run() return even while coroutines wait on a socket or on the endless timer
        // of a hold frame. The join comes before any member is destroyed, so no handler can touch
        // a dead one.
        io_.stop();
        thread_.join();
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    [[nodiscard]] std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
    [[nodiscard]] std::string ws_url() const {
        return "ws://127.0.0.1:" + std::to_string(port_) + "/devtools/page/SHARED";
    }

    void target_list(unsigned status, std::string body) {
        const std::lock_guard lock(mutex_);
        list_status_ = status;
        list_body_ = std::move(body);
    }
    void frames(std::vector<FakeFrame> frames) {
        const std::lock_guard lock(mutex_);
        frames_ = std::move(frames);
    }

    mutable std::mutex mutex_;  // guards the script and the records below
    std::vector<RecordedRequest> target_requests_;
    std::vector<RecordedRequest> handshakes_;
    std::vector<std::string> evaluations_;

  private:
    asio::awaitable<void> accept_loop() {
        for (;;) {
            auto [error, socket] = co_await acceptor_.async_accept(kUseTuple);
            if (error) {
                co_return;
            }
            // As the real endpoint does: replies leave at once instead of waiting for the client's ACK.
            boost::system::error_code ignored;
            socket.set_option(tcp::no_delay(true), ignored);
            asio::co_spawn(io_, session(std::move(socket)), asio::detached);
        }
    }

    asio::awaitable<void> session(tcp::socket socket) {
        // The buffer outlives the single request because a read may already have taken in bytes of
        // the next one; the request itself must be new for each round.
        beast::flat_buffer buffer;
        for (;;) {
            http::request<http::string_body> request;
            auto [read_error, size] = co_await http::async_read(socket, buffer, request, kUseTuple);
            if (read_error) {
                co_return;
            }
            // The path is not checked: any upgrade is accepted, and the recorded handshake shows
            // which target was asked for. The socket is moved away here, so the session has to end
            // afterwards.
            if (websocket::is_upgrade(request)) {
                co_await play(std::move(socket), std::move(request));
                co_return;
            }
            if (!co_await answer(socket, request)) {
                co_return;
            }
        }
    }

    asio::awaitable<bool> answer(tcp::socket& socket, const http::request<http::string_body>& request) {
        http::response<http::string_body> response;
        response.version(request.version());
        response.keep_alive(request.keep_alive());
        {
            // Status and body are taken under one lock, so a reply never mixes two target_list()
            // calls. The lock ends before the write suspends, since other sessions on this thread
            // need the same mutex.
            const std::lock_guard lock(mutex_);
            // The match is exact: "/json?x=1" gets a 404 and is not recorded.
            if (request.target() == "/json" || request.target() == "/json/list") {
                target_requests_.push_back(record_of(request));
                response.result(list_status_);
                response.body() = list_body_;
            } else {
                response.result(http::status::not_found);
            }
        }
        response.set(http::field::content_type, "application/json; charset=UTF-8");
        response.prepare_payload();
        auto [write_error, written] = co_await http::async_write(socket, response, kUseTuple);
        // False ends the session, either because the write failed or because the client did not
        // ask to keep the connection.
        co_return !write_error && request.keep_alive();
    }

    asio::awaitable<void> play(tcp::socket socket, http::request<http::string_body> request) {
        std::vector<FakeFrame> script;
        {
            const std::lock_guard lock(mutex_);
            // Recorded before the handshake is accepted, so an upgrade whose accept fails still
            // counts in socket_count().
            handshakes_.push_back(record_of(request));
            script = frames_;
        }
        websocket::stream<tcp::socket> ws(std::move(socket));
        if (auto [error] = co_await ws.async_accept(request, kUseTuple); error) {
            co_return;
        }
        beast::flat_buffer buffer;
        // No scripted frame goes out before the client's first message has arrived whole; a client
        // that leaves without sending one adds no evaluation.
        if (auto [error, size] = co_await ws.async_read(buffer, kUseTuple); error) {
            co_return;
        }
        {
            const std::lock_guard lock(mutex_);
            evaluations_.push_back(beast::buffers_to_string(buffer.data()));
        }
        for (const FakeFrame& frame : script) {
            if (frame.kind == FakeFrame::Kind::hold) {
                // The timer never expires in practice, so the socket stays open with no read
                // pending. Beast answers a close or a ping only during a read, which is why the
                // client gets no reaction at all.
                asio::steady_timer forever(co_await asio::this_coro::executor,
                                           asio::steady_timer::time_point::max());
                co_await forever.async_wait(kUseTuple);
                co_return;
            }
            if (frame.kind == FakeFrame::Kind::close) {
                co_await ws.async_close(websocket::close_code::going_away, kUseTuple);
                co_return;
            }
            if (frame.kind == FakeFrame::Kind::ping) {
                // A control frame carries at most 125 bytes of payload, and ping_data throws on
                // more. The result is dropped because a broken connection shows up in the next
                // write or read.
                co_await ws.async_ping(websocket::ping_data(frame.payload), kUseTuple);
                continue;
            }
            // Only text and binary frames get this far; false switches the stream to binary.
            ws.text(frame.kind == FakeFrame::Kind::text);
            if (auto [error, size] = co_await ws.async_write(asio::buffer(frame.payload), kUseTuple); error) {
                co_return;
            }
        }
        // Read on so that the client's close is answered.
        for (;;) {
            // Later messages are dropped, so a WebSocket adds at most one entry to evaluations_.
            buffer.clear();
            if (auto [error, size] = co_await ws.async_read(buffer, kUseTuple); error) {
                co_return;
            }
        }
    }

    // Declared before the acceptor, which is built on it and must be destroyed first.
    asio::io_context io_;
    tcp::acceptor acceptor_;
    std::uint16_t port_ = 0;
    unsigned list_status_ = 200;
    std::string list_body_;
    std::vector<FakeFrame> frames_;
    std::thread thread_;
};

FakeSteamDebug::FakeSteamDebug() : impl_(std::make_unique<Impl>()) {}
FakeSteamDebug::~FakeSteamDebug() = default;

std::string FakeSteamDebug::base() const {
    return impl_->base();
}
std::string FakeSteamDebug::ws_url() const {
    return impl_->ws_url();
}
void FakeSteamDebug::target_list(unsigned status, std::string body) {
    impl_->target_list(status, std::move(body));
}
void FakeSteamDebug::frames(std::vector<FakeFrame> frames) {
    impl_->frames(std::move(frames));
}

std::vector<FakeFrame> FakeSteamDebug::reply_with_value(const std::string& value_json) {
    // The value goes in as raw JSON, so a string needs its own quotes: 42 gives
    // {"id":1,"result":{"result":{"type":"object","value":42}}}. The id and the type stay the same
    // for every value.
    return {{FakeFrame::Kind::text,
             R"({"id":1,"result":{"result":{"type":"object","value":)" + value_json + "}}}"}};
}

std::vector<RecordedRequest> FakeSteamDebug::target_requests() const {
    // The copy is made before the lock is released, so a test can inspect it while the server goes
    // on recording.
    const std::lock_guard lock(impl_->mutex_);
    return impl_->target_requests_;
}
std::vector<RecordedRequest> FakeSteamDebug::handshakes() const {
    const std::lock_guard lock(impl_->mutex_);
    return impl_->handshakes_;
}
std::vector<std::string> FakeSteamDebug::evaluations() const {
    const std::lock_guard lock(impl_->mutex_);
    return impl_->evaluations_;
}
std::size_t FakeSteamDebug::socket_count() const {
    const std::lock_guard lock(impl_->mutex_);
    return impl_->handshakes_.size();
}

}  // namespace test_support
