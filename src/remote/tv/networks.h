#pragma once
// The address arithmetic and text reading of television discovery: which addresses to ask, which of this
// computer's networks a television is on, and what its XML replies say. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/net_interfaces.h"

namespace remote::tv {

// An IPv4 address of this computer with its prefix length; addresses in host byte order.
struct LocalNetwork {
    std::uint32_t address = 0;
    std::uint8_t prefix = 0;
    bool operator==(const LocalNetwork&) const = default;
};

inline constexpr std::uint8_t kMinScanPrefix = 22;
inline constexpr std::uint8_t kMaxScanPrefix = 30;

// 10/8, 172.16/12 or 192.168/16.
[[nodiscard]] bool private_ipv4(std::uint32_t address);
// The private IPv4 addresses of the interfaces, in their order, duplicates kept.
[[nodiscard]] std::vector<LocalNetwork> local_networks(
    const std::vector<platform::Ipv4Interface>& interfaces);

// Every host of each network (prefix clamped to 22..30) except the network's own address, ascending, once.
[[nodiscard]] std::vector<std::uint32_t> scan_candidates(const std::vector<LocalNetwork>& networks);

// Strict dotted decimal: exactly four fields of 0-255 with no leading zeros, and nothing else in the whole
// text (no white space, no short forms, no NUL).
[[nodiscard]] std::optional<std::uint32_t> parse_ipv4(const std::string& text);
[[nodiscard]] std::string ipv4_text(std::uint32_t address);

// "a.b.c.d/prefix" when the whole network lies inside 127.0.0.0/8; none for any other text or network. Only a
// test build of the program reads its televisions' network this way.
[[nodiscard]] std::optional<LocalNetwork> loopback_network(std::string_view text);

// This computer's address on the first network (its own prefix, unclamped) that holds `tv`.
[[nodiscard]] std::optional<std::uint32_t> address_towards(const std::vector<LocalNetwork>& networks,
                                                           std::uint32_t tv);

// The trimmed, entity-decoded text of the first <tag>...</tag>; none when absent or empty.
[[nodiscard]] std::optional<std::string> xml_tag_text(std::string_view body, std::string_view tag);
// True when the apps list names our channel as its development app.
[[nodiscard]] bool has_channel(std::string_view apps);

}  // namespace remote::tv
