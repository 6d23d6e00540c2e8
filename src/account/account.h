#pragma once
// The product account on this machine: the device token in the key store, the cached account in the
// settings, the published feature list, the refresh that keeps them current and the local sign-out.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "account/features.h"
#include "db/db.h"
#include "keychain/async_key_store.h"
#include "morvaine_api/client.h"
#include "morvaine_api/records.h"
#include "runtime/command/app_handle.h"

namespace account {

inline constexpr std::string_view kModule = "account";
inline constexpr std::string_view kChangedEvent = "account-changed";
inline constexpr std::string_view kCacheKey = "account_features";
inline constexpr std::chrono::seconds kRefreshPeriod{21600};

// Where the account is kept (database, key store), published (application, feature list) and fetched from
// (client); all of it outlives the call.
struct AccountDeps {
    runtime::AppHandle& app;
    db::Db& db;
    keychain::AsyncKeyStore keys;
    FeatureList& features;
    const morvaine_api::Client& client;
};

// The machine_name setting when set (trimmed, not empty), else this computer's default name.
[[nodiscard]] std::string device_name(db::Db& db);
// The stored device token; a key-store failure counts as none.
[[nodiscard]] boost::asio::awaitable<std::optional<runtime::Secret>> device_token(
    const keychain::AsyncKeyStore& keys);
// The cached account; none when it cannot be read, is empty or does not parse.
[[nodiscard]] std::optional<morvaine_api::Account> cached_account(db::Db& db);

// Publishes a feature list: replaces it and emits "account-changed" (also when it did not change).
void apply_features(runtime::AppHandle& app, FeatureList& features, std::vector<std::string> list);
// Caches the account (a failed write is ignored) and publishes its features.
void store_account(const AccountDeps& deps, const morvaine_api::Account& account);
// The local sign-out: token deleted, cache emptied, empty list published. Never fails.
[[nodiscard]] boost::asio::awaitable<void> clear_sign_in(const AccountDeps& deps);
// One refresh: nothing without a token; the account stored on success; signed out on 401; other errors
// change nothing.
[[nodiscard]] boost::asio::awaitable<void> refresh(const AccountDeps& deps);

// {"signedIn","steamId","deviceName","features","enabledFeatures","channel"}.
[[nodiscard]] boost::asio::awaitable<nlohmann::ordered_json> status(db::Db& db,
                                                                    const keychain::AsyncKeyStore& keys,
                                                                    const FeatureList& features);

}  // namespace account
