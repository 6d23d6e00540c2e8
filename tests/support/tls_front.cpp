/*
 * Ends TLS on one loopback port and relays the plain bytes to another, all on one thread that runs
 * one io_context. accept() spawns a serve() for each connection; serve() does the handshake,
 * connects to the backend and runs two pump() coroutines, one for each direction. Because a single
 * thread runs the context, two handlers never run at once and the streams need no lock.
 */
#include "support/tls_front.h"

#include <array>
#include <thread>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

namespace test_support {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

// Copies from one stream to the other until either side ends, then closes the writing side.
template <class From, class To>
asio::awaitable<void> pump(From& from, To& to) {
    std::array<char, 16384> buffer{};
    boost::system::error_code error;
    while (true) {
        // redirect_error puts a failure, end of stream included, into `error` instead of throwing,
        // so an ordinary disconnect just leaves the loop.
        const std::size_t n = co_await from.async_read_some(asio::buffer(buffer),
                                                            asio::redirect_error(asio::use_awaitable, error));
        if (error || n == 0) {
            break;
        }
        co_await asio::async_write(to, asio::buffer(buffer.data(), n),
                                   asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            break;
        }
    }
    boost::system::error_code ignored;
    // Closing both sockets also ends the pump of the other direction, whose pending read then
    // fails; otherwise it could wait on a quiet peer for good. The pump that finishes second
    // closes them again, hence the ignored error.
    to.lowest_layer().close(ignored);
    from.lowest_layer().close(ignored);
}

}  // namespace

struct TlsFront::Impl {
    asio::io_context io;
    asio::ssl::context tls{asio::ssl::context::tls_server};
    // Port 0 lets the system choose a free port. The acceptor is bound and listening as soon as
    // Impl exists, so port() has its answer before the thread starts.
    tcp::acceptor acceptor{io, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)};
    std::uint16_t backend = 0;
    std::thread thread;

    asio::awaitable<void> serve(tcp::socket client) {
        auto stream = std::make_shared<asio::ssl::stream<tcp::socket>>(std::move(client), tls);
        boost::system::error_code error;
        co_await stream->async_handshake(asio::ssl::stream_base::server,
                                         asio::redirect_error(asio::use_awaitable, error));
        // A client that rejects the certificate ends here, before the backend sees a connection.
        if (error) {
            co_return;
        }
        auto upstream = std::make_shared<tcp::socket>(io);
        co_await upstream->async_connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), backend),
                                         asio::redirect_error(asio::use_awaitable, error));
        if (error) {
            co_return;
        }
        // Both directions run until one side closes; each keeps both streams alive.
        asio::co_spawn(
            io, [stream, upstream]() -> asio::awaitable<void> { co_await pump(*upstream, *stream); },
            asio::detached);
        co_await pump(*stream, *upstream);
    }

    asio::awaitable<void> accept() {
        while (true) {
            boost::system::error_code error;
            tcp::socket client =
                co_await acceptor.async_accept(asio::redirect_error(asio::use_awaitable, error));
            if (error) {
                co_return;
            }
            // Each connection gets a coroutine of its own, so a slow handshake does not hold up
            // the next accept.
            asio::co_spawn(io, serve(std::move(client)), asio::detached);
        }
    }
};

TlsFront::TlsFront(std::uint16_t backend_port, const std::filesystem::path& certificate,
                   const std::filesystem::path& key)
    : impl_(std::make_unique<Impl>()) {
    impl_->backend = backend_port;
    impl_->tls.use_certificate_chain_file(certificate.string());
    impl_->tls.use_private_key_file(key.string(), asio::ssl::context::pem);
    // The accept loop is queued before the thread starts, because run() returns at once when the
    // context has no work.
    asio::co_spawn(impl_->io, impl_->accept(), asio::detached);
    impl_->thread = std::thread([this] { impl_->io.run(); });
}

TlsFront::~TlsFront() {
    // stop() makes run() return without waiting for open connections; the join must come before
    // Impl, which the thread uses, is destroyed.
    impl_->io.stop();
    impl_->thread.join();
}

std::uint16_t TlsFront::port() const {
    return impl_->acceptor.local_endpoint().port();
}

std::string TlsFront::url(std::string_view path) const {
    return "https://127.0.0.1:" + std::to_string(port()) + std::string(path);
}

}  // namespace test_support
