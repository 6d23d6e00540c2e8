#pragma once
// A raw mDNS listener for tests inside private networks: it joins 224.0.0.251 on one interface and notes
// every record that the responses on it carry, goodbyes (TTL 0) included. Never used outside such a network.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace test_support {

struct MdnsRecord {
    std::string name;  // without the trailing dot
    std::uint16_t type = 0;
    std::uint32_t ttl = 0;
};

inline constexpr std::uint16_t kMdnsA = 1;
inline constexpr std::uint16_t kMdnsPtr = 12;
inline constexpr std::uint16_t kMdnsSrv = 33;

// Listens on the interface that holds `interface_address` (dotted decimal) for `wait`; `ready` is called
// once the listener has joined the group. The error is the socket layer's text.
[[nodiscard]] std::optional<std::vector<MdnsRecord>> listen_mdns(const std::string& interface_address,
                                                                 std::chrono::milliseconds wait,
                                                                 const std::function<void()>& ready,
                                                                 std::string* error = nullptr);

}  // namespace test_support
