#pragma once
// This computer's network interfaces: their IPv4 addresses, and their indexes.

#include <cstdint>
#include <expected>
#include <string>
#include <system_error>
#include <vector>

namespace platform {

struct Ipv4Interface {
    std::string name;
    // Host byte order: 192.168.1.9 is 0xC0A80109.
    std::uint32_t address = 0;
    std::uint8_t prefix_length = 0;
    bool loopback = false;
};

// Every IPv4 address of every interface that is up, one entry per (interface, address).
[[nodiscard]] std::expected<std::vector<Ipv4Interface>, std::error_code> ipv4_interfaces();

// The index of every interface but loopback, up or not and whatever its addresses, in ascending order; empty
// when they cannot be listed.
[[nodiscard]] std::vector<int> non_loopback_interface_indexes();

}  // namespace platform
