/*
 * Accepts loopback connections on a thread of its own and holds them without reading or writing.
 * The constructor binds, listens and queues the first accept before it starts that thread, and
 * each accept then queues the next. The port is fixed before the thread starts, so the counter is
 * the only member both threads use directly while it runs. When the set-up fails, no thread starts
 * and the port stays 0, which is what listening() tests.
 */
#include "support/silent_listener.h"

#include <atomic>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace test_support {

namespace asio = boost::asio;
using asio::ip::tcp;

struct SilentListener::Impl {
    void accept_next() {
        acceptor.async_accept([this](const boost::system::error_code& error, tcp::socket socket) {
            if (error) {
                return;
            }
            // Destroying the socket would close the connection, so it is kept here.
            held.push_back(std::move(socket));
            ++taken;
            accept_next();
        });
    }

    // Declared first so that it is destroyed last: the acceptor and the held sockets refer to it.
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::vector<tcp::socket> held;  // used on the thread only
    std::atomic<std::size_t> taken{0};
    std::uint16_t port = 0;
    std::thread runner;
};

SilentListener::SilentListener(std::uint16_t port) : impl_(std::make_unique<Impl>()) {
    boost::system::error_code error;
    const tcp::endpoint where(asio::ip::make_address_v4("127.0.0.1"), port);
    impl_->acceptor.open(where.protocol(), error);
    if (!error) {
        // Has to come before bind to have an effect on it.
        impl_->acceptor.set_option(tcp::acceptor::reuse_address(true), error);
        impl_->acceptor.bind(where, error);
    }
    if (!error) {
        impl_->acceptor.listen(asio::socket_base::max_listen_connections, error);
    }
    if (error) {
        impl_->acceptor.close(error);
        return;
    }
    // Asks the socket, since with port 0 the system has picked the number.
    impl_->port = impl_->acceptor.local_endpoint(error).port();
    impl_->accept_next();
    impl_->runner = std::thread([impl = impl_.get()] { impl->io.run(); });
}

SilentListener::~SilentListener() {
    // An accept is still pending, so without the stop run() would not return and the join would
    // hang.
    impl_->io.stop();
    if (impl_->runner.joinable()) {
        impl_->runner.join();
    }
}

bool SilentListener::listening() const {
    return impl_->port != 0;
}

std::uint16_t SilentListener::port() const {
    return impl_->port;
}

std::string SilentListener::url() const {
    return "http://127.0.0.1:" + std::to_string(impl_->port);
}

std::size_t SilentListener::accepted() const {
    return impl_->taken.load();
}

}  // namespace test_support
