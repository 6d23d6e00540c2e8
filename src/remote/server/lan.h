#pragma once
// Which peers may talk to the server at all: those on the local network (or this computer).

#include <boost/asio/ip/address.hpp>

namespace remote::server {

// IPv4 10/8, 172.16/12, 192.168/16, 169.254/16 and 127/8; IPv6 fc00::/7, fe80::/10 and ::1, and an
// IPv4-mapped address by the IPv4 rule. Nothing else.
[[nodiscard]] bool is_lan_peer(const boost::asio::ip::address& address);

}  // namespace remote::server
