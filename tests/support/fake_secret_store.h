#pragma once
// An in-memory secret store for tests: the same contract as the system's, with a count of reads per account,
// switchable failures and a hold that keeps every call waiting (a locked keyring asking the user) until it
// is released or the call's stop is requested, so tests see exactly when and where the key store is
// consulted.

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <utility>

#include "keychain/key_store.h"
#include "platform/secret_store.h"

namespace test_support {

class FakeSecretStore final : public platform::SecretStore {
  public:
    struct State {
        std::mutex mutex;  // guards every member below
        std::map<std::string, std::string, std::less<>> items;
        std::map<std::string, int, std::less<>> reads;
        std::map<std::string, int, std::less<>> writes;
        bool fail_reads = false;
        bool fail_writes = false;
        // While set, every call waits (20 s at most, a guard against a hung test); `waiting` counts the calls
        // held now.
        bool hold = false;
        int waiting = 0;
        std::condition_variable_any changed;

        // False when the call's stop ended the hold: the call then fails as the real store's would.
        [[nodiscard]] bool wait_while_held(std::unique_lock<std::mutex>& lock, const std::stop_token& stop) {
            if (!hold) {
                return true;
            }
            ++waiting;
            changed.notify_all();
            const bool released =
                changed.wait_for(lock, stop, std::chrono::seconds(20), [this] { return !hold; });
            --waiting;
            return released || !stop.stop_requested();
        }
    };

    static platform::SecretStoreError stopped() {
        return platform::SecretStoreError::io_failure(std::make_error_code(std::errc::operation_canceled));
    }

    explicit FakeSecretStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::expected<std::optional<std::string>, platform::SecretStoreError> read(
        std::string_view, std::string_view account, std::stop_token stop) const override {
        std::unique_lock lock(state_->mutex);
        if (!state_->wait_while_held(lock, stop)) {
            return std::unexpected(stopped());
        }
        ++state_->reads[std::string(account)];
        if (state_->fail_reads) {
            return std::unexpected(platform::SecretStoreError::refused("store locked"));
        }
        const auto it = state_->items.find(account);
        if (it == state_->items.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    std::expected<void, platform::SecretStoreError> write(std::string_view, std::string_view account,
                                                          std::string_view secret,
                                                          std::stop_token stop) const override {
        std::unique_lock lock(state_->mutex);
        if (!state_->wait_while_held(lock, stop)) {
            return std::unexpected(stopped());
        }
        ++state_->writes[std::string(account)];
        if (state_->fail_writes) {
            return std::unexpected(platform::SecretStoreError::refused("store locked"));
        }
        state_->items[std::string(account)] = secret;
        return {};
    }
    std::expected<void, platform::SecretStoreError> erase(std::string_view, std::string_view account,
                                                          std::stop_token stop) const override {
        std::unique_lock lock(state_->mutex);
        if (!state_->wait_while_held(lock, stop)) {
            return std::unexpected(stopped());
        }
        if (state_->fail_writes) {
            return std::unexpected(platform::SecretStoreError::refused("store locked"));
        }
        if (const auto it = state_->items.find(account); it != state_->items.end()) {
            state_->items.erase(it);
        }
        return {};
    }

  private:
    std::shared_ptr<State> state_;
};

// A key store over a fresh in-memory state that the test keeps a handle to.
struct MemoryKeys {
    std::shared_ptr<FakeSecretStore::State> state = std::make_shared<FakeSecretStore::State>();
    keychain::KeyStore store{"com.example.lumenhaven-test", std::make_unique<FakeSecretStore>(state)};

    void put(const std::string& account, std::string secret) {
        std::lock_guard lock(state->mutex);
        state->items[account] = std::move(secret);
    }
    [[nodiscard]] std::optional<std::string> item(const std::string& account) const {
        std::lock_guard lock(state->mutex);
        const auto it = state->items.find(account);
        return it == state->items.end() ? std::nullopt : std::optional(it->second);
    }
    [[nodiscard]] int reads(const std::string& account) const {
        std::lock_guard lock(state->mutex);
        const auto it = state->reads.find(account);
        return it == state->reads.end() ? 0 : it->second;
    }
    // Writes attempted, failed ones included.
    [[nodiscard]] int writes(const std::string& account) const {
        std::lock_guard lock(state->mutex);
        const auto it = state->writes.find(account);
        return it == state->writes.end() ? 0 : it->second;
    }
    void fail_reads(bool fail) {
        std::lock_guard lock(state->mutex);
        state->fail_reads = fail;
    }
    void fail_writes(bool fail) {
        std::lock_guard lock(state->mutex);
        state->fail_writes = fail;
    }
    // Keeps every later call waiting until release().
    void hold() {
        std::lock_guard lock(state->mutex);
        state->hold = true;
    }
    void release() {
        std::lock_guard lock(state->mutex);
        state->hold = false;
        state->changed.notify_all();
    }
    // True once a call waits in the hold (false after `bound`, which only guards against a hung test).
    [[nodiscard]] bool wait_for_held_call(std::chrono::seconds bound = std::chrono::seconds(30)) {
        std::unique_lock lock(state->mutex);
        return state->changed.wait_for(lock, bound, [this] { return state->waiting > 0; });
    }
};

}  // namespace test_support
