/*
 * Keeps the device token in the key store and the last fetched account in the settings, and
 * publishes the account's features to the process. A refresh fetches the account with the stored
 * token and hands it to store_account, or calls clear_sign_in when the service answers 401. Both
 * end in apply_features, so the published list follows the cache.
 */
#include "account/account.h"

#include <nlohmann/json.hpp>

#include "lighting/manager/handle.h"
#include "runtime/text/json.h"
#include "settings/store.h"

namespace account {

std::string device_name(db::Db& db) {
    if (auto name = settings::get_machine_name(db); name && *name) {
        return std::move(**name);
    }
    return settings::default_machine_name();
}

boost::asio::awaitable<std::optional<runtime::Secret>> device_token(const keychain::AsyncKeyStore& keys) {
    auto token = co_await keys.get(keychain::kDeviceTokenAccount);
    // An error and a missing token both become nullopt, so refresh leaves the cached account alone
    // when the key store cannot be read.
    co_return std::move(token).value_or(std::nullopt);
}

std::optional<morvaine_api::Account> cached_account(db::Db& db) {
    const auto stored = settings::get(db, kCacheKey);
    if (!stored || !*stored || (*stored)->empty()) {
        return std::nullopt;
    }
    return morvaine_api::decode_account(**stored);
}

void apply_features(runtime::AppHandle& app, FeatureList& features, std::vector<std::string> list) {
    // Lighting reloads only for a list that differs: with {"a"} held, another {"a"} sends the
    // event but no reload.
    if (features.set(std::move(list))) {
        lighting::manager::send_reload(app.states());
    }
    app.emit(kChangedEvent, "null");
}

void store_account(const AccountDeps& deps, const morvaine_api::Account& account) {
    nlohmann::ordered_json cached;
    // cached_account hands this text to decode_account, so the key names have to stay ones it
    // reads.
    cached["steamId"] = account.steam_id;
    cached["features"] = account.features;
    (void)settings::set(deps.db, kCacheKey, runtime::json::dump(cached), db::unix_now(deps.db.clock()));
    apply_features(deps.app, deps.features, account.features);
}

boost::asio::awaitable<void> clear_sign_in(const AccountDeps& deps) {
    (void)co_await deps.keys.remove(keychain::kDeviceTokenAccount);
    (void)settings::set(deps.db, kCacheKey, "", db::unix_now(deps.db.clock()));
    apply_features(deps.app, deps.features, {});
}

boost::asio::awaitable<void> refresh(const AccountDeps& deps) {
    auto token = co_await device_token(deps.keys);
    if (!token) {
        co_return;
    }
    const auto account = co_await deps.client.fetch_account(std::move(*token));
    if (account) {
        store_account(deps, *account);
    } else if (account.error().kind() == morvaine_api::ApiError::Kind::status &&
               account.error().http_status() == 401) {
        co_await clear_sign_in(deps);
    }
}

boost::asio::awaitable<nlohmann::ordered_json> status(db::Db& db, const keychain::AsyncKeyStore& keys,
                                                      const FeatureList& features) {
    const auto token = co_await device_token(keys);
    // Being signed in takes both halves: a cached account without its token counts as signed out,
    // and so does a token without a readable cache.
    const auto cached = token ? cached_account(db) : std::nullopt;
    nlohmann::ordered_json out;
    out["signedIn"] = cached.has_value();
    out["steamId"] = cached ? nlohmann::ordered_json(cached->steam_id) : nlohmann::ordered_json(nullptr);
    out["deviceName"] = device_name(db);
    out["features"] = cached ? cached->features : std::vector<std::string>{};
    out["enabledFeatures"] = enabled_features(features);
    out["channel"] = "live";
    co_return out;
}

}  // namespace account
