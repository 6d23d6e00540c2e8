#pragma once
// The names the server announces itself under, and the addresses the pairing link and status list.

#include <string>
#include <string_view>
#include <vector>

#include "platform/net_interfaces.h"

namespace remote {

// The DNS label for the announced host name: the computer's host name lower-cased, every character that is
// not an ASCII letter or digit replaced by one "-", "-" trimmed from both ends, cut to 63 bytes and trimmed
// again; "lumenhaven" when nothing is left.
[[nodiscard]] std::string host_label(std::string_view host_name);

// The machine name as one DNS-SD instance label: at most 63 bytes, cut at a character boundary.
[[nodiscard]] std::string instance_label(std::string_view machine_name);

// The private IPv4 addresses (10/8, 172.16/12, 192.168/16) as dotted-decimal texts, sorted as texts and
// without repeats; loopback, link-local and public addresses are left out.
[[nodiscard]] std::vector<std::string> private_addresses(
    const std::vector<platform::Ipv4Interface>& interfaces);

}  // namespace remote
