#pragma once
// A raw mDNS query client for tests inside a private network: it joins 224.0.0.251 on 127.0.0.1, asks
// for the PTR records of a service type and collects what the answers carry. Never used outside such a
// network.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct MdnsSeen {
    std::vector<std::string> ptr;  // instance names pointed to
    std::optional<std::uint16_t> srv_port;
    std::string srv_target;
    std::vector<std::string> txt;        // "key=value" strings
    std::vector<std::string> addresses;  // A records, dotted decimal
};

// Sends a query for `service_type` (e.g. "_lumenhaven._tcp.local") every half second and collects answers
// until an SRV record has come or `wait` is over. The error is the socket layer's text.
[[nodiscard]] std::optional<MdnsSeen> query_mdns(const std::string& service_type,
                                                 std::chrono::milliseconds wait,
                                                 std::string* error = nullptr);

}  // namespace test_support
