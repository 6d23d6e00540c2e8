#pragma once
// The server's lasting TLS identity: a host id, an ECDSA P-256 key and a self-signed certificate, kept in
// the key store so that phones see the same host id and fingerprint from one start to the next.

#include <cstdint>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/crypto/secret.h"

namespace keychain {
class KeyStore;
}

namespace remote {

// The key-store record, as stored.
struct StoredIdentity {
    std::string host_id;
    std::string cert_pem;
    runtime::Secret key_pem;
};

struct RemoteIdentity {
    std::string host_id;
    // SHA-256 of cert_der, 64 lower-case hex digits.
    std::string fingerprint;
    std::string cert_pem;
    runtime::Secret key_pem;
    // The first certificate of cert_pem.
    std::vector<std::uint8_t> cert_der;
};

// Reads the record: an object with the string members "host_id", "cert_pem" and "key_pem" in any order
// (others ignored), or the array [host_id, cert_pem, key_pem]. None for anything else: a missing, repeated
// or non-string member, trailing text, or text that is not JSON.
[[nodiscard]] std::optional<StoredIdentity> parse_stored_identity(std::string_view text);
// The record as compact JSON with the members in the order host_id, cert_pem, key_pem.
[[nodiscard]] runtime::Secret write_stored_identity(const StoredIdentity& stored);

// The identity of a stored record: the first CERTIFICATE section of cert_pem and the first PRIVATE KEY,
// EC PRIVATE KEY or RSA PRIVATE KEY section of key_pem. The key is not checked here (the TLS configuration
// does that); none when either section is missing or malformed.
[[nodiscard]] std::optional<RemoteIdentity> identity_from_pem(const StoredIdentity& stored);

// A new key and certificate with a new host id, as PEM texts; the error is the generator's message.
[[nodiscard]] std::expected<StoredIdentity, std::string> generate_identity();

// The stored identity, or a new one made and stored when there is none usable. Blocks (key-store tool, key
// generation) until done or a stop through `stop` ends a key-store call. A failing key-store read fails the
// call with the key store's text and stores nothing, so a passing problem never replaces a good identity.
[[nodiscard]] std::expected<RemoteIdentity, std::string> load_or_create_tls_identity(
    const keychain::KeyStore& key_store, const std::stop_token& stop = {});

}  // namespace remote
