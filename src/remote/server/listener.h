#pragma once
// The server's listening socket: the first port of the range that binds.

#include <expected>
#include <string>

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/ip/tcp.hpp>

#include "remote/remote.h"

namespace remote::server {

inline constexpr int kBacklog = 128;

// Address reuse is on (a restart finds its port again at once), port sharing never: two programs on one
// port would defeat the scan. When every port fails: "ports {first}–{last} are all in use: {the system's
// text for the last failure}".
[[nodiscard]] std::expected<boost::asio::ip::tcp::acceptor, std::string> bind_first_free(
    const boost::asio::any_io_executor& executor, const ListenOptions& options);

}  // namespace remote::server
