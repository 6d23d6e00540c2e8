#pragma once
// The user's Steam Web API key: validated with one player-summaries call before it is stored, stored in the
// key store and then in the process's key cache, and removed the same way.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "keychain/async_key_store.h"
#include "morvaine_api/api_key.h"
#include "steam_api/web.h"

namespace auth {

// A public profile that every working key can read; only used to test a key.
inline constexpr std::string_view kProbeSteamId = "76561197960287930";

// Writes the key store item, then (only after that succeeded) the cache.
[[nodiscard]] boost::asio::awaitable<std::expected<void, keychain::KeychainError>> store_api_key(
    const keychain::AsyncKeyStore& keys, morvaine_api::ApiKeyCache& cache, runtime::Secret key);
// Removes the key store item (an absent one counts as removed), then marks the cache as holding no key.
[[nodiscard]] boost::asio::awaitable<std::expected<void, keychain::KeychainError>> clear_api_key(
    const keychain::AsyncKeyStore& keys, morvaine_api::ApiKeyCache& cache);

struct KeyCheck {
    bool valid = false;
    std::optional<std::string>
        error;  // "empty_key", a Steam code, "validation_empty_response", "key_store_error"
};

// Trims the typed key (Unicode white space), validates it with Steam and stores it. Never fails: every
// problem is the check's error, and nothing is stored unless the key proved to work.
[[nodiscard]] boost::asio::awaitable<KeyCheck> set_api_key(const steam_api::Web& web,
                                                           const keychain::AsyncKeyStore& keys,
                                                           morvaine_api::ApiKeyCache& cache,
                                                           std::string typed);

// {"valid": ..., "error": code or null}.
[[nodiscard]] nlohmann::ordered_json to_json(const KeyCheck& check);

}  // namespace auth
