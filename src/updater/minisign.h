#pragma once
// minisign public keys and signatures, and the check that an artifact carries a valid signature of the
// trusted key. Keys and signatures arrive as base64 of the whole minisign file text.
//
// Public key line (base64, 42 bytes): "Ed", key id (8), Ed25519 public key (32).
// Signature file: "untrusted comment: ...", then base64 of 74 bytes: algorithm ("Ed" signs the file itself,
// "ED" signs its BLAKE2b-512 hash), key id (8), signature (64); then "trusted comment: TEXT", then base64 of
// the 64-byte global signature over the file signature followed by TEXT.

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "updater/error.h"

namespace updater::minisign {

using KeyId = std::array<std::uint8_t, 8>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

struct Signature {
    bool prehashed = false;  // "ED"
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;
    std::array<std::uint8_t, 64> global_signature{};
};

// From base64 of a public key file; key_invalid otherwise.
[[nodiscard]] std::expected<PublicKey, UpdaterError> parse_public_key(std::string_view base64_file);
// From base64 of a signature file; signature_invalid (with what is wrong) otherwise. Lines may end in CRLF.
[[nodiscard]] std::expected<Signature, UpdaterError> parse_signature(std::string_view base64_file);

// Whether `artifact` is signed by `key`: key id, then the file signature, then the global signature over the
// trusted comment. The first failing step decides the error.
[[nodiscard]] std::expected<void, UpdaterError> verify(const PublicKey& key, const Signature& signature,
                                                       std::string_view artifact);

// The whole check from the texts as the settings and the manifest carry them.
[[nodiscard]] std::expected<void, UpdaterError> verify_artifact(std::string_view base64_public_key,
                                                                std::string_view base64_signature,
                                                                std::string_view artifact);

}  // namespace updater::minisign
