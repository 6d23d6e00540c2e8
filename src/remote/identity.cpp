/*
 * Loads the server's TLS identity from the key store, or makes and stores a new one. Stored text
 * becomes a StoredIdentity in parse_stored_identity, and identity_from_pem then adds the DER bytes
 * and the fingerprint. A fresh record takes that second step too, before write_stored_identity
 * turns it into the text to save.
 */
#include "remote/identity.h"

#include <array>

#include <nlohmann/json.hpp>

#include "keychain/key_store.h"
#include "remote/digest.h"
#include "remote/pem.h"
#include "runtime/text/json.h"

namespace remote {

namespace {

// The order matters: it matches the positions in the array form and the indexes by which values is
// read below.
constexpr std::array<std::string_view, 3> kMembers{"host_id", "cert_pem", "key_pem"};

}  // namespace

std::optional<StoredIdentity> parse_stored_identity(std::string_view text) {
    const auto parsed = runtime::json::parse_refusing_repeats_of(text, kMembers);
    if (!parsed) {
        return std::nullopt;
    }
    // These point into parsed, which must outlive them until the strings are copied out at the
    // end.
    std::array<const nlohmann::json*, 3> values{};
    if (parsed->is_array()) {
        if (parsed->size() != 3) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < 3; ++i) {
            values[i] = &(*parsed)[i];
        }
    } else if (parsed->is_object()) {
        for (std::size_t i = 0; i < 3; ++i) {
            const auto it = parsed->find(kMembers[i]);
            if (it == parsed->end()) {
                return std::nullopt;
            }
            values[i] = &*it;
        }
    } else {
        return std::nullopt;
    }
    for (const auto* value : values) {
        if (!value->is_string()) {
            return std::nullopt;
        }
    }
    return StoredIdentity{values[0]->get<std::string>(), values[1]->get<std::string>(),
                          runtime::Secret(values[2]->get<std::string>())};
}

runtime::Secret write_stored_identity(const StoredIdentity& stored) {
    // Keeps insertion order; plain nlohmann::json would sort the members and put cert_pem first.
    nlohmann::ordered_json record;
    record["host_id"] = stored.host_id;
    record["cert_pem"] = stored.cert_pem;
    record["key_pem"] = stored.key_pem.reveal();
    return runtime::Secret(runtime::json::dump(record));
}

std::optional<RemoteIdentity> identity_from_pem(const StoredIdentity& stored) {
    auto certificate = first_pem_section(stored.cert_pem, {"CERTIFICATE"});
    if (!certificate) {
        return std::nullopt;
    }
    if (!first_pem_section(stored.key_pem.reveal(), {"PRIVATE KEY", "EC PRIVATE KEY", "RSA PRIVATE KEY"})) {
        return std::nullopt;
    }
    RemoteIdentity identity;
    identity.host_id = stored.host_id;
    // Must come before der is moved out below, or the hash would cover a moved-from vector.
    identity.fingerprint = sha256_hex(certificate->der);
    identity.cert_pem = stored.cert_pem;
    identity.key_pem = stored.key_pem;
    identity.cert_der = std::move(certificate->der);
    return identity;
}

std::expected<RemoteIdentity, std::string> load_or_create_tls_identity(const keychain::KeyStore& key_store,
                                                                       const std::stop_token& stop) {
    auto item = key_store.get(keychain::kRemoteTlsAccount, stop);
    if (!item) {
        return std::unexpected(item.error().message());
    }
    // An absent item, text that does not parse and missing PEM sections all fall through to a new
    // identity, which replaces whatever was stored.
    if (*item) {
        if (auto stored = parse_stored_identity((*item)->reveal())) {
            if (auto identity = identity_from_pem(*stored)) {
                return std::move(*identity);
            }
        }
    }
    auto made = generate_identity();
    if (!made) {
        return std::unexpected(std::move(made.error()));
    }
    // Read back before the save, so a record whose PEM sections cannot be found is never stored.
    auto identity = identity_from_pem(*made);
    if (!identity) {
        return std::unexpected("generated certificate did not parse");
    }
    // A failed save fails the call: an unsaved identity would give way to a different host id and
    // fingerprint at the next start.
    if (auto stored = key_store.set(keychain::kRemoteTlsAccount, write_stored_identity(*made), stop);
        !stored) {
        return std::unexpected(stored.error().message());
    }
    return std::move(*identity);
}

}  // namespace remote
