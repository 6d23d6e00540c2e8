#pragma once
// An in-memory secret store for tests: the same contract as the system's, with a count of reads per account
// and switchable failures, so tests see exactly when the key store is consulted.

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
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
    };

    explicit FakeSecretStore(std::shared_ptr<State> state) : state_(std::move(state)) {}

    std::expected<std::optional<std::string>, platform::SecretStoreError> read(
        std::string_view, std::string_view account) const override {
        std::lock_guard lock(state_->mutex);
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
                                                          std::string_view secret) const override {
        std::lock_guard lock(state_->mutex);
        ++state_->writes[std::string(account)];
        if (state_->fail_writes) {
            return std::unexpected(platform::SecretStoreError::refused("store locked"));
        }
        state_->items[std::string(account)] = secret;
        return {};
    }
    std::expected<void, platform::SecretStoreError> erase(std::string_view,
                                                          std::string_view account) const override {
        std::lock_guard lock(state_->mutex);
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
};

}  // namespace test_support
