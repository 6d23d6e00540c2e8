#pragma once
// The Steam Web API key as every caller reads it. For now a plain read of the
// key store on each call; the accounts module replaces this body with its
// cache, and callers keep calling this one function.

#include <expected>
#include <optional>

#include "keychain/error.h"
#include "keychain/key_store.h"
#include "runtime/secret.h"

namespace morvaine_api {

using ApiKeyResult = std::expected<std::optional<runtime::Secret>, keychain::KeychainError>;

// The key, none when no key is stored, or the key store's error.
[[nodiscard]] ApiKeyResult api_key(const keychain::KeyStore& store);

}  // namespace morvaine_api
