/*
 * Takes a typed key through trimming, a probe request to Steam, the key store and the cache in
 * that order, and a step that fails ends the chain. The cache changes only after the key store has
 * reported success, so a failed write or removal leaves the cached value as it was. set_api_key
 * folds its failures into a KeyCheck, while the two storage coroutines hand the KeychainError to
 * their caller.
 */
#include "auth/api_key.h"

#include <nlohmann/json.hpp>

#include "runtime/text/unicode.h"
#include "steam_api/players.h"

namespace auth {

boost::asio::awaitable<std::expected<void, keychain::KeychainError>> store_api_key(
    const keychain::AsyncKeyStore& keys, morvaine_api::ApiKeyCache& cache, runtime::Secret key) {
    // The call is made in a statement of its own: g++ 12 may destroy a by-value argument twice when the
    // call sits in the co_await's full-expression.
    auto write = keys.set(keychain::kSteamApiKeyAccount, key);
    auto written = co_await std::move(write);
    if (written) {
        // Moving is fine only here: the write was given the same object and has finished by now.
        morvaine_api::set_cached_api_key(cache, std::move(key));
    }
    co_return written;
}

boost::asio::awaitable<std::expected<void, keychain::KeychainError>> clear_api_key(
    const keychain::AsyncKeyStore& keys, morvaine_api::ApiKeyCache& cache) {
    auto removed = co_await keys.remove(keychain::kSteamApiKeyAccount);
    if (removed) {
        morvaine_api::set_cached_api_key(cache, std::nullopt);
    }
    co_return removed;
}

boost::asio::awaitable<KeyCheck> set_api_key(const steam_api::Web& web, const keychain::AsyncKeyStore& keys,
                                             morvaine_api::ApiKeyCache& cache, std::string typed) {
    // Trimming comes first, so an input of blanks alone ends as "empty_key" without a request to
    // Steam.
    const runtime::Secret key{std::string(runtime::unicode::trim(typed))};
    if (key.empty()) {
        co_return KeyCheck{false, "empty_key"};
    }
    std::vector<std::string> ids{std::string(kProbeSteamId)};
    const auto players = co_await steam_api::get_player_summaries(web, key.reveal(), std::move(ids));
    if (!players) {
        co_return KeyCheck{false, std::string(steam_api::error_code(players.error()))};
    }
    // Steam can answer without an error and still name no player; the key counts as working only
    // when the probe profile came back.
    if (players->empty()) {
        co_return KeyCheck{false, "validation_empty_response"};
    }
    auto store = store_api_key(keys, cache, key);
    const auto stored = co_await std::move(store);
    if (!stored) {
        co_return KeyCheck{false, "key_store_error"};
    }
    co_return KeyCheck{true, std::nullopt};
}

nlohmann::ordered_json to_json(const KeyCheck& check) {
    nlohmann::ordered_json out;
    out["valid"] = check.valid;
    out["error"] = check.error ? nlohmann::ordered_json(*check.error) : nlohmann::ordered_json(nullptr);
    return out;
}

}  // namespace auth
