#pragma once
// The key store: secrets kept in the system's secret store, one item per account name, all under one
// service name (the application identifier). Every call blocks until the store has answered or a stop is
// requested through its `stop` (then it fails with an io error, ECANCELED); the store holds no lock of its
// own and may be used from any thread.

#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "keychain/error.h"
#include "runtime/crypto/secret.h"

namespace platform {
class SecretStore;
}

namespace keychain {

// The accounts in use.
inline constexpr std::string_view kSteamApiKeyAccount = "steam-api-key";
inline constexpr std::string_view kDeviceTokenAccount = "device-token";
inline constexpr std::string_view kRemoteTlsAccount = "remote-tls";

// secret-tool reads at most 8192 bytes of a secret and silently stores the cut-off rest, so longer secrets
// are refused, on every platform alike.
inline constexpr std::size_t kMaxSecretBytes = 8191;

class KeyStore {
  public:
    KeyStore(std::string service, std::unique_ptr<platform::SecretStore> backend);
    ~KeyStore();
    KeyStore(KeyStore&&) noexcept;
    KeyStore& operator=(KeyStore&&) noexcept;

    // None when no item exists. The stored text is decoded as UTF-8 (U+FFFD for invalid bytes) and loses
    // its trailing Unicode white space; leading white space stays, and an empty secret is not none.
    [[nodiscard]] std::expected<std::optional<runtime::Secret>, KeychainError> get(
        std::string_view account, std::stop_token stop = {}) const;
    // Creates the item or replaces the secret of the existing one.
    [[nodiscard]] std::expected<void, KeychainError> set(std::string_view account,
                                                         const runtime::Secret& secret,
                                                         std::stop_token stop = {}) const;
    // Succeeds also when no item exists.
    [[nodiscard]] std::expected<void, KeychainError> remove(std::string_view account,
                                                            std::stop_token stop = {}) const;

  private:
    std::string service_;
    std::unique_ptr<platform::SecretStore> backend_;
};

// The key store over this platform's secret store.
[[nodiscard]] KeyStore system_key_store(std::string service);

// True when a `security` error text says that no item matched ("could not be found" or
// "SecKeychainSearchCopyNext", case counts).
[[nodiscard]] bool is_not_found_message(std::string_view text);

}  // namespace keychain
