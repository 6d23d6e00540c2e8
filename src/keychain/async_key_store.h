#pragma once
// The one way a task reaches the key store. Each call runs the store's tool on the runtime's blocking pool
// and resumes its caller with the answer, so no io thread, and never the window's thread, waits on it: a
// locked keyring may ask the user to unlock it and wait as long as they take. A terminal cancellation of
// the caller (its task group's stop) kills the tool, and the call throws boost::system::system_error with
// operation_aborted; an answer that came first is kept.

#include <expected>
#include <optional>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "keychain/key_store.h"

namespace runtime {
class Runtime;
}

namespace keychain {

// Both outlive every call. The account names are the constants of key_store.h.
struct AsyncKeyStore {
    const KeyStore& store;
    runtime::Runtime& runtime;

    // As KeyStore::get, set and remove.
    [[nodiscard]] boost::asio::awaitable<std::expected<std::optional<runtime::Secret>, KeychainError>> get(
        std::string_view account) const;
    [[nodiscard]] boost::asio::awaitable<std::expected<void, KeychainError>> set(
        std::string_view account, runtime::Secret secret) const;
    [[nodiscard]] boost::asio::awaitable<std::expected<void, KeychainError>> remove(
        std::string_view account) const;
};

}  // namespace keychain
