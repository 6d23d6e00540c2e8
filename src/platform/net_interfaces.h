#pragma once
// This computer's network interfaces: their IPv4 addresses, and those an mDNS announcement can be heard on.

#include <cstdint>
#include <expected>
#include <span>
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

// One entry of the system's interface list: the link itself, or one of its addresses.
struct InterfaceEntry {
    int index = 0;
    bool up = false;
    bool multicast = false;
    bool loopback = false;
    // An IPv4 or IPv6 address (the link's own entry has none).
    bool ip_address = false;
};

// The interfaces where a phone can hear an announcement: up, multicast-capable, not loopback, with an IPv4 or
// IPv6 address; by index, ascending, each once.
[[nodiscard]] std::vector<int> announceable_indexes(std::span<const InterfaceEntry> entries);

// The same over this computer's interfaces now; empty when they cannot be listed.
[[nodiscard]] std::vector<int> announceable_interface_indexes();

}  // namespace platform
