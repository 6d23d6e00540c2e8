/*
 * Plays a phone against a TLS WebSocket server on loopback, with blocking calls for the test's
 * thread. A PhoneHub's threads run one io_context; each Phone starts its coroutines on a strand of
 * it and waits for their futures. After connect() a reader coroutine appends what arrives to a log
 * under a mutex, which the waiting and message calls look at. RawTls exchanges plain bytes over
 * TLS instead, running its own io_context on the calling thread. connect() comes first on either,
 * and a Phone has to end before its hub.
 */
#include "support/phone_sim.h"

#include <atomic>
#include <thread>

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <nlohmann/json.hpp>
#include <openssl/x509.h>
#include <unistd.h>

#include "remote/digest.h"

namespace test_support {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using Clock = std::chrono::steady_clock;
// Errors come back as values to unpack, not as exceptions thrown from co_await.
constexpr auto kTuple = asio::as_tuple(asio::use_awaitable);

// Pinning replaces chain validation: only the leaf's fingerprint decides.
void pin(asio::ssl::context& tls, const std::string& fingerprint) {
    tls.set_verify_mode(asio::ssl::verify_peer);
    tls.set_verify_callback([fingerprint](bool, asio::ssl::verify_context& context) {
        X509_STORE_CTX* store = context.native_handle();
        // The callback runs for each certificate of the chain that OpenSSL checks. Depth 0 is the
        // leaf; those above it are let through, and OpenSSL's own verdict, the unnamed bool, is
        // ignored, so a self-signed leaf can pass.
        if (X509_STORE_CTX_get_error_depth(store) != 0) {
            return true;
        }
        // A null pointer makes i2d_X509() allocate the buffer, which is then ours to free.
        unsigned char* der = nullptr;
        const int length = i2d_X509(X509_STORE_CTX_get_current_cert(store), &der);
        if (length <= 0) {
            return false;
        }
        const auto presented =
            remote::sha256_hex(std::span<const std::uint8_t>(der, static_cast<std::size_t>(length)));
        OPENSSL_free(der);
        return presented == fingerprint;
    });
}

asio::ip::tcp::endpoint loopback(std::uint16_t port) {
    return {asio::ip::make_address_v4("127.0.0.1"), port};
}

// Waits without taking the result, so get() is still to be called after a true.
template <class T>
bool finished(std::future<T>& future, Millis timeout) {
    return future.wait_for(timeout) == std::future_status::ready;
}

}  // namespace

struct PhoneHub::Impl {
    asio::io_context io;
    // Keeps run() from returning while no phone has anything pending.
    asio::executor_work_guard<asio::io_context::executor_type> work{io.get_executor()};
    std::vector<std::thread> threads;
    std::mutex mutex;  // guards ids
    std::vector<int> ids;
};

PhoneHub::PhoneHub(unsigned threads) : impl_(std::make_unique<Impl>()) {
    for (unsigned i = 0; i < threads; ++i) {
        impl_->threads.emplace_back([this] {
            {
                // Until every thread has got here, thread_ids() gives fewer ids than there are
                // threads.
                std::lock_guard lock(impl_->mutex);
                impl_->ids.push_back(static_cast<int>(gettid()));
            }
            impl_->io.run();
        });
    }
}

// Handlers still queued are not run after stop(), so every Phone must be gone by now: its
// destructor waits for handlers that only these threads run.
PhoneHub::~PhoneHub() {
    impl_->work.reset();
    impl_->io.stop();
    for (auto& thread : impl_->threads) {
        thread.join();
    }
}

asio::any_io_executor PhoneHub::executor() const {
    return impl_->io.get_executor();
}

std::vector<int> PhoneHub::thread_ids() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ids;
}

// Shared by the Phone and the handlers that hold a copy of its pointer. The stream is touched on
// the strand alone; what passes between the strand and the test's thread goes through the mutex or
// the atomic.
struct Phone::Impl {
    using Stream = websocket::stream<beast::ssl_stream<beast::tcp_stream>>;

    Impl(const asio::any_io_executor& executor, std::uint16_t p, std::string fingerprint)
        : strand(asio::make_strand(executor)), port(p) {
        pin(tls, fingerprint);
    }

    void record(Received received) {
        {
            std::lock_guard lock(mutex);
            received.at = Clock::now();
            // Set together with the entry: the reader returns after recording an end, so
            // wait_end() finds that entry last in the log.
            if (received.kind == Received::Kind::closed || received.kind == Received::Kind::ended) {
                ended = true;
            }
            log.push_back(std::move(received));
        }
        changed.notify_all();
    }

    asio::awaitable<bool> connect(std::size_t padding, Millis timeout) {
        ws.emplace(strand, tls);
        auto& tcp = beast::get_lowest_layer(*ws);
        tcp.expires_after(timeout);
        auto [connect_error] = co_await tcp.async_connect(loopback(port), kTuple);
        if (connect_error) {
            co_return false;
        }
        auto [tls_error] = co_await ws->next_layer().async_handshake(asio::ssl::stream_base::client, kTuple);
        if (tls_error) {
            co_return false;
        }
        // From here the WebSocket layer keeps time; the TCP deadline, which covered connection and
        // TLS handshake together, would later cut off an idle read.
        tcp.expires_never();
        // Ten seconds for the opening and closing handshakes, no idle limit and no pings of our
        // own, so a silent connection stays up.
        ws->set_option(
            websocket::stream_base::timeout{std::chrono::seconds(10), websocket::stream_base::none(), false});
        if (padding > 0) {
            ws->set_option(websocket::stream_base::decorator([padding](websocket::request_type& request) {
                request.set("X-Padding", std::string(padding, 'p'));
            }));
        }
        // Beast calls this from within a read and answers the ping itself, so pings are noted only
        // while read_all() is reading.
        ws->control_callback([this](websocket::frame_type kind, beast::string_view) {
            if (kind == websocket::frame_type::ping) {
                {
                    std::lock_guard lock(mutex);
                    ping_times.push_back(Clock::now());
                }
                changed.notify_all();
            }
        });
        auto [ws_error] = co_await ws->async_handshake("127.0.0.1:" + std::to_string(port), "/", kTuple);
        co_return !ws_error;
    }

    asio::awaitable<void> read_all() {
        beast::flat_buffer buffer;
        asio::steady_timer pause(strand);
        for (;;) {
            // Looked at between messages: a read already under way still completes and is logged.
            // While paused, nothing is taken from the socket, so unread data backs up towards the
            // sender and pings go unanswered.
            while (paused.load()) {
                pause.expires_after(Millis(10));
                (void)co_await pause.async_wait(kTuple);
            }
            // async_read() appends to the buffer, so the previous message has to go first.
            buffer.clear();
            auto [error, count] = co_await ws->async_read(buffer, kTuple);
            if (error == websocket::error::closed) {
                const auto reason = ws->reason();
                record({Received::Kind::closed,
                        std::string(reason.reason.data(), reason.reason.size()),
                        static_cast<std::uint16_t>(reason.code),
                        {}});
                co_return;
            }
            if (error) {
                record({Received::Kind::ended, error.message(), 0, {}});
                co_return;
            }
            record({ws->got_text() ? Received::Kind::text : Received::Kind::binary,
                    beast::buffers_to_string(buffer.data()),
                    0,
                    {}});
        }
    }

    // `bytes` is taken by value, so the coroutine's frame keeps it alive until the write
    // completes. The stream allows one write at a time, so sends on one phone must not overlap.
    asio::awaitable<bool> write(std::string bytes, bool text) {
        if (!ws) {
            co_return false;
        }
        ws->text(text);
        auto [error, count] = co_await ws->async_write(asio::buffer(bytes), kTuple);
        co_return !error;
    }

    // Closes without a closing handshake; a pending read then fails, which is how the destructor
    // gets read_all() to return.
    void drop() {
        if (ws) {
            boost::system::error_code ignored;
            beast::get_lowest_layer(*ws).socket().close(ignored);
        }
    }

    asio::strand<asio::any_io_executor> strand;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    std::uint16_t port;
    std::optional<Stream> ws;
    std::future<void> reader;
    std::atomic<bool> paused{false};

    mutable std::mutex mutex;  // guards log, ping_times, ended
    mutable std::condition_variable changed;
    std::vector<Received> log;
    std::vector<Clock::time_point> ping_times;
    bool ended = false;
};

Phone::Phone(PhoneHub& hub, std::uint16_t port, std::string fingerprint)
    : impl_(std::make_shared<Impl>(hub.executor(), port, std::move(fingerprint))) {}

Phone::~Phone() {
    // Three steps in order: close the socket so that the read fails, wait for the reader to
    // return, then destroy the stream, which the reader uses until then. A phone that never
    // connected has no valid reader future.
    auto impl = impl_;
    asio::post(impl->strand, [impl] { impl->drop(); });
    if (impl->reader.valid()) {
        impl->reader.wait();
    }
    // The stream goes on the strand too, after any handler still queued there.
    std::promise<void> gone;
    asio::post(impl->strand, [impl, &gone] {
        impl->ws.reset();
        gone.set_value();
    });
    gone.get_future().wait();
}

bool Phone::connect(std::size_t extra_header_bytes, Millis timeout) {
    auto impl = impl_;
    auto connected =
        asio::co_spawn(impl->strand, impl->connect(extra_header_bytes, timeout), asio::use_future);
    // The extra second lets the coroutine report its own timeout: 5000 ms waits up to 6000. get()
    // is reached only once the result is there, since it would block otherwise.
    if (!finished(connected, timeout + Millis(1'000)) || !connected.get()) {
        return false;
    }
    impl->reader = asio::co_spawn(impl->strand, impl->read_all(), asio::use_future);
    return true;
}

bool Phone::send_text(const std::string& text) {
    auto sent = asio::co_spawn(impl_->strand, impl_->write(text, true), asio::use_future);
    return finished(sent, Millis(10'000)) && sent.get();
}

bool Phone::send_binary(const std::string& bytes) {
    auto sent = asio::co_spawn(impl_->strand, impl_->write(bytes, false), asio::use_future);
    return finished(sent, Millis(10'000)) && sent.get();
}

bool Phone::send_ping() {
    auto impl = impl_;
    auto sent = asio::co_spawn(
        impl->strand,
        [impl]() -> asio::awaitable<bool> {
            auto [error] = co_await impl->ws->async_ping({}, kTuple);
            co_return !error;
        },
        asio::use_future);
    return finished(sent, Millis(10'000)) && sent.get();
}

// True means that the message was written; the server's answer arrives in the log, where
// wait_texts() can await it.
bool Phone::hello(const std::string& token) {
    return send_text(nlohmann::json{{"type", "hello"}, {"token", token}}.dump());
}

bool Phone::pair(const std::string& code, const std::string& name, const std::string& platform) {
    return send_text(
        nlohmann::json{{"type", "pair"}, {"code", code}, {"deviceName", name}, {"platform", platform}}
            .dump());
}

// Sends the close frame and gives the peer up to 5 seconds to answer. The outcome is dropped,
// since read_all() records how the connection ended.
void Phone::close() {
    auto impl = impl_;
    auto closed = asio::co_spawn(
        impl->strand,
        [impl]() -> asio::awaitable<void> {
            (void)co_await impl->ws->async_close(websocket::close_code::normal, kTuple);
        },
        asio::use_future);
    (void)finished(closed, Millis(5'000));
}

void Phone::reset() {
    auto impl = impl_;
    std::promise<void> done;
    asio::post(impl->strand, [impl, &done] {
        boost::system::error_code ignored;
        auto& socket = beast::get_lowest_layer(*impl->ws).socket();
        // Lingering for 0 seconds makes the close send an RST in place of the normal FIN, so it
        // has to be set before the close.
        socket.set_option(asio::socket_base::linger(true, 0), ignored);
        socket.close(ignored);
        done.set_value();
    });
    done.get_future().wait();
}

void Phone::pause_reading() {
    impl_->paused = true;
}

void Phone::resume_reading() {
    impl_->paused = false;
}

std::vector<Received> Phone::messages() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->log;
}

std::vector<std::string> Phone::texts() const {
    std::vector<std::string> out;
    for (const auto& message : messages()) {
        if (message.kind == Received::Kind::text) {
            out.push_back(message.text);
        }
    }
    return out;
}

std::vector<std::chrono::steady_clock::time_point> Phone::pings() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->ping_times;
}

// `done` is asked at once and again after changes, with the mutex held: it must look only at the
// log it is given, as calling messages() or texts() on this phone would deadlock.
bool Phone::wait_until(const std::function<bool(const std::vector<Received>&)>& done, Millis timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return done(impl_->log); });
}

bool Phone::wait_pings(std::size_t count, Millis timeout) const {
    std::unique_lock lock(impl_->mutex);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->ping_times.size() >= count; });
}

// The count is over the whole log: with 2 texts already there, a count of 3 waits for one more.
bool Phone::wait_texts(std::size_t count, Millis timeout) const {
    return wait_until(
        [count](const std::vector<Received>& log) {
            std::size_t texts = 0;
            for (const auto& message : log) {
                texts += message.kind == Received::Kind::text ? 1 : 0;
            }
            return texts >= count;
        },
        timeout);
}

std::optional<Received> Phone::wait_end(Millis timeout) const {
    std::unique_lock lock(impl_->mutex);
    if (!impl_->changed.wait_for(lock, timeout, [&] { return impl_->ended; })) {
        return std::nullopt;
    }
    return impl_->log.back();
}

// Parsing without exceptions gives a discarded value for invalid JSON, which is no object and so
// yields nullopt. Both keys are checked first because operator[] on a const object needs them to
// exist.
std::optional<PairedReply> read_paired(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || json.value("type", "") != "paired" || !json.contains("deviceId") ||
        !json.contains("token")) {
        return std::nullopt;
    }
    return PairedReply{json["deviceId"].get<std::string>(), json["token"].get<std::string>()};
}

// Empty for invalid JSON, for a non-object and for a `type` that is missing or not a string, such
// as {"type": 7}.
std::string message_type(const std::string& text) {
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (!json.is_object() || !json.contains("type") || !json["type"].is_string()) {
        return "";
    }
    return json["type"].get<std::string>();
}

struct RawTls::Impl {
    Impl(std::uint16_t p, const std::string& fingerprint) : port(p) { pin(tls, fingerprint); }

    // Runs `op` until it completes or the timeout passes; false at the timeout (the socket is closed).
    bool run(Millis timeout) {
        // A context that ran out of work stays stopped and would run nothing for the next
        // operation until restarted.
        io.restart();
        io.run_for(timeout);
        // Not stopped means that the operation is still pending. Closing the socket makes it fail,
        // and the second run delivers that to its handler while the caller's locals, which the
        // handler holds by reference, still exist.
        if (!io.stopped()) {
            boost::system::error_code ignored;
            beast::get_lowest_layer(stream).socket().close(ignored);
            io.restart();
            io.run_for(Millis(1'000));
            return false;
        }
        return true;
    }

    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_client};
    beast::ssl_stream<beast::tcp_stream> stream{io, tls};
    std::uint16_t port;
};

RawTls::RawTls(std::uint16_t port, std::string fingerprint)
    : impl_(std::make_unique<Impl>(port, fingerprint)) {}
RawTls::~RawTls() = default;

bool RawTls::connect(Millis timeout) {
    boost::system::error_code result = asio::error::timed_out;
    auto& tcp = beast::get_lowest_layer(impl_->stream);
    tcp.async_connect(loopback(impl_->port), [&](boost::system::error_code error) {
        if (error) {
            result = error;
            return;
        }
        // Started from inside the handler, so the context has work throughout and a single run()
        // covers both steps.
        impl_->stream.async_handshake(asio::ssl::stream_base::client,
                                      [&](boost::system::error_code handshake) { result = handshake; });
    });
    return impl_->run(timeout) && !result;
}

// A `chunk` of 0 sends everything in one go; 10 bytes with a chunk of 4 go out as 4, 4 and 2, each
// written before the next begins.
bool RawTls::write(const std::string& bytes, std::size_t chunk) {
    if (chunk == 0) {
        chunk = bytes.size();
    }
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
        boost::system::error_code result = asio::error::timed_out;
        asio::async_write(impl_->stream, asio::buffer(bytes.data() + at, std::min(chunk, bytes.size() - at)),
                          [&](boost::system::error_code error, std::size_t) { result = error; });
        if (!impl_->run(Millis(5'000)) || result) {
            return false;
        }
    }
    return true;
}

std::string RawTls::read_all(Millis timeout) {
    std::string out;
    std::array<char, 4096> chunk{};
    const auto deadline = Clock::now() + timeout;
    // Stays false at a timeout and turns true when a read ends in an error, the peer's close among
    // them.
    closed_ = false;
    while (Clock::now() < deadline) {
        boost::system::error_code result = asio::error::timed_out;
        std::size_t got = 0;
        impl_->stream.async_read_some(asio::buffer(chunk),
                                      [&](boost::system::error_code error, std::size_t n) {
                                          result = error;
                                          got = n;
                                      });
        const auto left = std::chrono::duration_cast<Millis>(deadline - Clock::now());
        const bool completed = impl_->run(std::max(left, Millis(1)));
        out.append(chunk.data(), got);
        if (!completed) {
            break;
        }
        if (result) {
            closed_ = true;
            break;
        }
    }
    return out;
}

}  // namespace test_support
