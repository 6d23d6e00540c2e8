#pragma once
// A TLS client that trusts one certificate by its SHA-256 fingerprint, as a phone does after reading the
// pairing link. Loopback only.

#include <cstdint>
#include <optional>
#include <string>

namespace test_support {

struct PinnedHandshake {
    bool completed = false;
    // The fingerprint of the certificate the server presented (64 lower-case hex digits); empty when none
    // was seen.
    std::string presented;
    std::string error;
};

// Connects to 127.0.0.1:`port` and completes a TLS handshake that succeeds only when the server's
// certificate has `fingerprint`.
[[nodiscard]] PinnedHandshake pinned_handshake(std::uint16_t port, const std::string& fingerprint);

}  // namespace test_support
