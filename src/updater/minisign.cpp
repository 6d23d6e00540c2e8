/*
 * Decodes minisign keys and signatures and checks an artifact against them with OpenSSL's Ed25519
 * and BLAKE2b. The texts are base64 in two layers: the outer one gives the file's text, and lines
 * within it hold base64 of their own. The parsers check exact lengths before cutting the bytes
 * into fixed-size arrays, so verify needs no format checks. verify_artifact chains the steps and
 * stops at the first that fails.
 */
#include "updater/minisign.h"

#include <algorithm>
#include <vector>

#include <openssl/evp.h>

#include "runtime/crypto/openssl_handles.h"
#include "runtime/text/base64.h"

namespace updater::minisign {

namespace {

using Kind = UpdaterError::Kind;

constexpr std::string_view kUntrustedPrefix = "untrusted comment:";
// Ends with its space because this length is cut off the line, and what remains must be byte for
// byte the text that was signed. The untrusted prefix is only matched, never cut.
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
// 2 + 8 + 32 bytes; the signature line below is 2 + 8 + 64 = 74.
constexpr std::size_t kKeyLineBytes = 42;
constexpr std::size_t kSignatureLineBytes = 74;
constexpr std::size_t kGlobalSignatureBytes = 64;

// Lines split at "\n" with one trailing "\r" removed; a final newline ends the last line, it does not
// start an empty one.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The views point into `text`, which must outlive them. "a\r\nb\n" gives "a" and "b"; an empty
    // line in the middle is kept and counts.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Reads N bytes without looking at the length, so the caller must already know that `from` holds
// at least that many.
template <std::size_t N>
void copy_bytes(std::string_view from, std::array<std::uint8_t, N>& to) {
    std::transform(from.begin(), from.begin() + N, to.begin(),
                   [](char c) { return static_cast<std::uint8_t>(c); });
}

UpdaterError bad_signature(std::string detail) {
    return UpdaterError{Kind::signature_invalid, std::move(detail)};
}

// One-shot Ed25519 verification (pure Ed25519 takes the whole message at once).
bool ed25519_verify(const std::array<std::uint8_t, 32>& key, const std::array<std::uint8_t, 64>& signature,
                    std::string_view message) {
    runtime::openssl::Pkey pkey(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
    runtime::openssl::MdCtx ctx(EVP_MD_CTX_new());
    // A failed setup returns the same false as a bad signature, so an OpenSSL error refuses the
    // artifact. No digest is named because Ed25519 does its own hashing.
    if (!pkey || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, pkey.get()) != 1) {
        return false;
    }
    // Only 1 means valid. Errors can be negative, so testing the result for truth would accept
    // them.
    return EVP_DigestVerify(ctx.get(), signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
}

std::expected<std::string, UpdaterError> blake2b_512(std::string_view data) {
    runtime::openssl::MdCtx ctx(EVP_MD_CTX_new());
    // Sized for the raw 64-byte hash, not hex text; these bytes are the message that an "ED"
    // signature covers.
    std::string digest(64, '\0');
    unsigned int length = 0;
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_blake2b512(), nullptr) != 1 ||
        EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(digest.data()), &length) != 1 ||
        length != digest.size()) {
        return std::unexpected(UpdaterError{Kind::signature_mismatch, "hashing failed"});
    }
    return digest;
}

}  // namespace

std::expected<PublicKey, UpdaterError> parse_public_key(std::string_view base64_file) {
    const auto invalid = [](std::string detail) {
        return std::unexpected(UpdaterError{Kind::key_invalid, std::move(detail)});
    };
    const auto file = runtime::decode_base64(base64_file);
    if (!file) {
        return invalid("not base64");
    }
    // The first line that is not an untrusted comment decides: if it is malformed, even blank,
    // parsing fails at once, and lines after a good key are not looked at.
    for (const std::string_view line : lines_of(*file)) {
        if (line.starts_with(kUntrustedPrefix)) {
            continue;
        }
        const auto bytes = runtime::decode_base64(line);
        // The exact length keeps both cuts below in range: bytes 2 to 9 are the id and 10 to 41
        // the key.
        if (!bytes || bytes->size() != kKeyLineBytes || !bytes->starts_with("Ed")) {
            return invalid("the key line is not a minisign Ed25519 key");
        }
        PublicKey key;
        copy_bytes(std::string_view(*bytes).substr(2, 8), key.key_id);
        copy_bytes(std::string_view(*bytes).substr(10, 32), key.key);
        return key;
    }
    return invalid("no key line");
}

std::expected<Signature, UpdaterError> parse_signature(std::string_view base64_file) {
    const auto file = runtime::decode_base64(base64_file);
    if (!file) {
        return std::unexpected(bad_signature("not base64"));
    }
    const auto lines = lines_of(*file);
    // A newline after the last line is fine, but a blank fifth line is refused.
    if (lines.size() != 4) {
        return std::unexpected(bad_signature("expected 4 lines"));
    }
    if (!lines[0].starts_with(kUntrustedPrefix)) {
        return std::unexpected(bad_signature("no untrusted comment line"));
    }
    const auto line2 = runtime::decode_base64(lines[1]);
    if (!line2 || line2->size() != kSignatureLineBytes) {
        return std::unexpected(bad_signature("the signature line is not 74 bytes of base64"));
    }
    Signature signature;
    const std::string_view alg = std::string_view(*line2).substr(0, 2);
    // Case alone separates the two forms, and the choice decides whether verify hashes the
    // artifact first.
    if (alg == "ED") {
        signature.prehashed = true;
    } else if (alg != "Ed") {
        return std::unexpected(bad_signature("unsupported signature algorithm"));
    }
    copy_bytes(std::string_view(*line2).substr(2, 8), signature.key_id);
    copy_bytes(std::string_view(*line2).substr(10, 64), signature.signature);
    if (!lines[2].starts_with(kTrustedPrefix)) {
        return std::unexpected(bad_signature("no trusted comment line"));
    }
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    const auto line4 = runtime::decode_base64(lines[3]);
    if (!line4 || line4->size() != kGlobalSignatureBytes) {
        return std::unexpected(bad_signature("the global signature is not 64 bytes of base64"));
    }
    copy_bytes(*line4, signature.global_signature);
    return signature;
}

std::expected<void, UpdaterError> verify(const PublicKey& key, const Signature& signature,
                                         std::string_view artifact) {
    // The id is only a label and proves nothing, but comparing it first tells a signature by
    // another key apart from an artifact that does not match.
    if (signature.key_id != key.key_id) {
        return std::unexpected(UpdaterError{Kind::wrong_key});
    }
    // Declared outside the branch because `message` may become a view of it and is read after the
    // branch ends.
    std::string digest;
    std::string_view message = artifact;
    if (signature.prehashed) {
        auto hashed = blake2b_512(artifact);
        if (!hashed) {
            return std::unexpected(hashed.error());
        }
        digest = std::move(*hashed);
        message = digest;
    }
    if (!ed25519_verify(key.key, signature.signature, message)) {
        return std::unexpected(UpdaterError{Kind::signature_mismatch});
    }
    // Rebuilds what the global signature covers: the 64 raw signature bytes, then the comment, so
    // a 10-byte comment gives 74 bytes. The explicit length matters, as the raw bytes may contain
    // zeros.
    std::string global_message(reinterpret_cast<const char*>(signature.signature.data()),
                               signature.signature.size());
    global_message += signature.trusted_comment;
    // Reached only after the file signature held, so comment_mismatch means that the artifact
    // itself matched.
    if (!ed25519_verify(key.key, signature.global_signature, global_message)) {
        return std::unexpected(UpdaterError{Kind::comment_mismatch});
    }
    return {};
}

std::expected<void, UpdaterError> verify_artifact(std::string_view base64_public_key,
                                                  std::string_view base64_signature,
                                                  std::string_view artifact) {
    // The key is parsed first, so an unusable key is reported even when the signature text is
    // malformed too.
    const auto key = parse_public_key(base64_public_key);
    if (!key) {
        return std::unexpected(key.error());
    }
    const auto signature = parse_signature(base64_signature);
    if (!signature) {
        return std::unexpected(signature.error());
    }
    return verify(*key, *signature, artifact);
}

}  // namespace updater::minisign
