/*
 * Wraps each blocking key store call in a job for the runtime's blocking pool and suspends the
 * calling coroutine until the job's result comes back. A job holds the store by reference and the
 * account as a view, so both must stay valid until the coroutine resumes.
 */
#include "keychain/async_key_store.h"

#include "runtime/async/async.h"

namespace keychain {

boost::asio::awaitable<std::expected<std::optional<runtime::Secret>, KeychainError>> AsyncKeyStore::get(
    std::string_view account) const {
    auto job = [&keys = store, account](const std::stop_token& stop) {
        return runtime::unless_stopped(keys.get(account, stop), stop);
    };
    co_return co_await runtime.run_blocking(std::move(job));
}

boost::asio::awaitable<std::expected<void, KeychainError>> AsyncKeyStore::set(std::string_view account,
                                                                              runtime::Secret secret) const {
    // The secret moves into the job, which owns it while the store works.
    auto job = [&keys = store, account, secret = std::move(secret)](const std::stop_token& stop) {
        return runtime::unless_stopped(keys.set(account, secret, stop), stop);
    };
    co_return co_await runtime.run_blocking(std::move(job));
}

boost::asio::awaitable<std::expected<void, KeychainError>> AsyncKeyStore::remove(
    std::string_view account) const {
    auto job = [&keys = store, account](const std::stop_token& stop) {
        return runtime::unless_stopped(keys.remove(account, stop), stop);
    };
    co_return co_await runtime.run_blocking(std::move(job));
}

}  // namespace keychain
