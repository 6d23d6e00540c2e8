#include "keychain/key_store.h"

#include "platform/secret_store.h"
#include "platform/security_tool.h"
#include "runtime/unicode.h"

namespace keychain {

KeyStore::KeyStore(std::string service, std::unique_ptr<platform::SecretStore> backend)
    : service_(std::move(service)), backend_(std::move(backend)) {}

KeyStore::~KeyStore() = default;
KeyStore::KeyStore(KeyStore&&) noexcept = default;
KeyStore& KeyStore::operator=(KeyStore&&) noexcept = default;

std::expected<std::optional<runtime::Secret>, KeychainError> KeyStore::get(std::string_view account) const {
    auto stored = backend_->read(service_, account);
    if (!stored) {
        return std::unexpected(std::move(stored.error()));
    }
    if (!*stored) {
        return std::nullopt;
    }
    const std::string decoded = runtime::unicode::decode_lossy(**stored);
    return runtime::Secret(std::string(runtime::unicode::trim_end(decoded)));
}

std::expected<void, KeychainError> KeyStore::set(std::string_view account,
                                                 const runtime::Secret& secret) const {
    if (secret.size() > max_secret_bytes) {
        return std::unexpected(KeychainError::tool("secret too long: " + std::to_string(secret.size()) +
                                                   " bytes, at most " + std::to_string(max_secret_bytes)));
    }
    return backend_->write(service_, account, secret);
}

std::expected<void, KeychainError> KeyStore::remove(std::string_view account) const {
    return backend_->erase(service_, account);
}

KeyStore system_key_store(std::string service) {
    return KeyStore(std::move(service), platform::make_secret_store());
}

bool is_not_found_message(std::string_view text) {
    return platform::security_tool::is_not_found_message(text);
}

}  // namespace keychain
