#include "auth/api_key.h"

#include <nlohmann/json.hpp>

#include "runtime/unicode.h"
#include "steam_api/players.h"

namespace auth {

std::expected<void, keychain::KeychainError> store_api_key(const keychain::KeyStore& keys,
                                                           morvaine_api::ApiKeyCache& cache,
                                                           const runtime::Secret& key) {
    if (auto written = keys.set(keychain::steam_api_key_account, key); !written) {
        return written;
    }
    morvaine_api::set_cached_api_key(cache, key);
    return {};
}

std::expected<void, keychain::KeychainError> clear_api_key(const keychain::KeyStore& keys,
                                                           morvaine_api::ApiKeyCache& cache) {
    if (auto removed = keys.remove(keychain::steam_api_key_account); !removed) {
        return removed;
    }
    morvaine_api::set_cached_api_key(cache, std::nullopt);
    return {};
}

boost::asio::awaitable<KeyCheck> set_api_key(const steam_api::Web& web, const keychain::KeyStore& keys,
                                             morvaine_api::ApiKeyCache& cache, std::string typed) {
    const runtime::Secret key{std::string(runtime::unicode::trim(typed))};
    if (key.empty()) {
        co_return KeyCheck{false, "empty_key"};
    }
    std::vector<std::string> ids{std::string(probe_steam_id)};
    const auto players = co_await steam_api::get_player_summaries(web, key.reveal(), std::move(ids));
    if (!players) {
        co_return KeyCheck{false, std::string(steam_api::error_code(players.error()))};
    }
    if (players->empty()) {
        co_return KeyCheck{false, "validation_empty_response"};
    }
    if (!store_api_key(keys, cache, key)) {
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
