#include "keychain/async_key_store.h"

#include "runtime/async/async.h"

namespace keychain {

boost::asio::awaitable<std::expected<std::optional<runtime::Secret>, KeychainError>> AsyncKeyStore::get(
    std::string_view account) const {
    auto job = [&keys = store, account] { return keys.get(account); };
    co_return co_await runtime.run_blocking(std::move(job));
}

boost::asio::awaitable<std::expected<void, KeychainError>> AsyncKeyStore::set(std::string_view account,
                                                                              runtime::Secret secret) const {
    auto job = [&keys = store, account, secret = std::move(secret)] { return keys.set(account, secret); };
    co_return co_await runtime.run_blocking(std::move(job));
}

boost::asio::awaitable<std::expected<void, KeychainError>> AsyncKeyStore::remove(
    std::string_view account) const {
    auto job = [&keys = store, account] { return keys.remove(account); };
    co_return co_await runtime.run_blocking(std::move(job));
}

}  // namespace keychain
