/*
 * Turns a configured address and port range into one listening acceptor. bind_first_free parses
 * the address once, then has bind_one try each port in ascending order and returns the first that
 * gets through every step. Errors travel as values, and only the last one is kept for the final
 * message.
 */
#include "remote/server/listener.h"

#include <cstring>

namespace remote::server {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

std::expected<tcp::acceptor, boost::system::error_code> bind_one(const asio::any_io_executor& executor,
                                                                 const tcp::endpoint& endpoint) {
    tcp::acceptor acceptor(executor);
    boost::system::error_code error;
    acceptor.open(endpoint.protocol(), error);
    if (!error) {
        // Has to come before the bind, which is where the option takes effect. Each step runs only
        // if the one before succeeded, so `error` holds the first failure.
        acceptor.set_option(tcp::acceptor::reuse_address(true), error);
    }
    if (!error) {
        acceptor.bind(endpoint, error);
    }
    if (!error) {
        acceptor.listen(kBacklog, error);
    }
    if (error) {
        return std::unexpected(error);
    }
    return acceptor;
}

}  // namespace

std::expected<tcp::acceptor, std::string> bind_first_free(const asio::any_io_executor& executor,
                                                          const ListenOptions& options) {
    boost::system::error_code parse_error;
    const auto address = asio::ip::make_address_v4(options.bind_address, parse_error);
    if (parse_error) {
        return std::unexpected(parse_error.message());
    }
    boost::system::error_code last;
    // The counter is wider than a port number: with a last port of 65535, a 16-bit one would wrap
    // to 0 and the loop would not end.
    for (unsigned port = options.first_port; port <= options.last_port; ++port) {
        auto bound = bind_one(executor, tcp::endpoint(address, static_cast<std::uint16_t>(port)));
        if (bound) {
            return std::move(*bound);
        }
        last = bound.error();
    }
    // The system's own text ("Address already in use"), as strerror gives it.
    return std::unexpected("ports " + std::to_string(options.first_port) + "\u2013" +
                           std::to_string(options.last_port) +
                           " are all in use: " + std::strerror(last.value()));
}

}  // namespace remote::server
