/*
 * Classifies a peer by the leading bits of its address, with one IPv4 rule shared by plain and
 * mapped addresses.
 */
#include "remote/server/lan.h"

namespace remote::server {

namespace {

namespace ip = boost::asio::ip;

bool is_lan_v4(const ip::address_v4& address) {
    const auto bytes = address.to_bytes();
    // The mask keeps the high four bits of the second byte: 172.31 gives 16 and passes, 172.32
    // gives 32 and fails.
    return bytes[0] == 10 || (bytes[0] == 172 && (bytes[1] & 0xF0) == 16) ||
           (bytes[0] == 192 && bytes[1] == 168) || (bytes[0] == 169 && bytes[1] == 254) || bytes[0] == 127;
}

}  // namespace

bool is_lan_peer(const ip::address& address) {
    if (address.is_v4()) {
        return is_lan_v4(address.to_v4());
    }
    const auto v6 = address.to_v6();
    // Unwrapped first, because a mapped address begins with zero bytes and would fail every IPv6
    // test below.
    if (v6.is_v4_mapped()) {
        return is_lan_v4(ip::make_address_v4(ip::v4_mapped, v6));
    }
    const auto bytes = v6.to_bytes();
    const bool unique_local = (bytes[0] & 0xFE) == 0xFC;
    const bool link_local = bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80;
    return unique_local || link_local || v6.is_loopback();
}

}  // namespace remote::server
