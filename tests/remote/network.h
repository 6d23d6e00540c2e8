#pragma once
// Network helpers of the remote tests. The tests that need a network of their own run twice: plainly,
// where they skip, and inside in-netns.sh, which sets LUMENHAVEN_TEST_NETNS.

#include <cstdint>
#include <cstdlib>

#include "remote/tv/networks.h"

namespace remote_test {

inline bool in_private_network() {
    return std::getenv("LUMENHAVEN_TEST_NETNS") != nullptr;
}

// A dotted quad the test knows to be valid, as the host-order number the scanner works with.
inline std::uint32_t ip(const char* text) {
    return remote::tv::parse_ipv4(text).value();
}

}  // namespace remote_test
