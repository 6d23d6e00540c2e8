/*
 * Stands between the platform's secret store and the key store's callers: a call goes to the
 * backend under the fixed service name, and its outcome comes back in this module's error type.
 * Reading decodes and trims the value, writing checks the length first. The stop token is only
 * handed on; nothing here looks at it.
 */
#include "keychain/key_store.h"

#include "platform/secret_store.h"
#include "platform/security_tool.h"
#include "runtime/text/unicode.h"

namespace keychain {

namespace {

// The store's failure in the key store's own terms; the texts are the store's, unchanged.
KeychainError from_store(const platform::SecretStoreError& error) {
    // The tool case breaks out to the final return, so a value is returned on every path.
    switch (error.kind) {
        case platform::SecretStoreError::Kind::io:
            return KeychainError::io(error.io);
        case platform::SecretStoreError::Kind::tool:
            break;
    }
    return KeychainError::tool(runtime::unicode::decode_lossy(error.text));
}

std::expected<void, KeychainError> from_store(const std::expected<void, platform::SecretStoreError>& result) {
    if (!result) {
        return std::unexpected(from_store(result.error()));
    }
    return {};
}

}  // namespace

KeyStore::KeyStore(std::string service, std::unique_ptr<platform::SecretStore> backend)
    : service_(std::move(service)), backend_(std::move(backend)) {}

KeyStore::~KeyStore() = default;
KeyStore::KeyStore(KeyStore&&) noexcept = default;
KeyStore& KeyStore::operator=(KeyStore&&) noexcept = default;

std::expected<std::optional<runtime::Secret>, KeychainError> KeyStore::get(std::string_view account,
                                                                           std::stop_token stop) const {
    auto stored = backend_->read(service_, account, std::move(stop));
    if (!stored) {
        return std::unexpected(from_store(stored.error()));
    }
    // The outer layer tells failure from an answer, the inner one a missing item from a stored
    // one; an empty stored text therefore goes on and becomes an empty Secret.
    if (!*stored) {
        return std::nullopt;
    }
    const std::string decoded = runtime::unicode::decode_lossy(**stored);
    // A secret made only of white space comes back empty, not as none.
    return runtime::Secret(std::string(runtime::unicode::trim_end(decoded)));
}

std::expected<void, KeychainError> KeyStore::set(std::string_view account, const runtime::Secret& secret,
                                                 std::stop_token stop) const {
    // The limit is inclusive: 8191 bytes pass, 8192 are refused before the backend is called. The
    // message gives the lengths, never the secret.
    if (secret.size() > kMaxSecretBytes) {
        return std::unexpected(KeychainError::tool("secret too long: " + std::to_string(secret.size()) +
                                                   " bytes, at most " + std::to_string(kMaxSecretBytes)));
    }
    return from_store(backend_->write(service_, account, secret.reveal(), std::move(stop)));
}

std::expected<void, KeychainError> KeyStore::remove(std::string_view account, std::stop_token stop) const {
    return from_store(backend_->erase(service_, account, std::move(stop)));
}

KeyStore system_key_store(std::string service) {
    return KeyStore(std::move(service), platform::make_secret_store());
}

bool is_not_found_message(std::string_view text) {
    return platform::security_tool::is_not_found_message(text);
}

}  // namespace keychain
