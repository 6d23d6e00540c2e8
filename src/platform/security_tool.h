#pragma once
// The macOS `security` tool's command lines and the reading of its answers. Plain functions, so they build
// and are tested on every platform (with a stand-in tool on PATH); the macOS store uses them for reading and
// deleting, and writes through the keychain interface in process.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/secret_store.h"

namespace platform::security_tool {

// security find-generic-password -s SERVICE -a ACCOUNT -w  (prints only the secret)
[[nodiscard]] std::vector<std::string> find_argv(std::string_view service, std::string_view account);
// security delete-generic-password -s SERVICE -a ACCOUNT
[[nodiscard]] std::vector<std::string> delete_argv(std::string_view service, std::string_view account);

// True when the tool's error text says that no item matched.
[[nodiscard]] bool is_not_found_message(std::string_view text);

// Exit 0: the printed secret. Otherwise none when the error output says "not found", else the tool's error.
[[nodiscard]] std::expected<std::optional<std::string>, SecretStoreError> interpret_find(
    const process::Finished& finished);
// Exit 0, or a "not found" error output: success. Otherwise the tool's error.
[[nodiscard]] std::expected<void, SecretStoreError> interpret_delete(const process::Finished& finished);

// Reads and deletes through the tool; writes through `write_item`, which must replace any existing item by a
// new one with the keychain's default access (never an item open to every application). A write runs in
// this process and is not ended by a stop.
class SecurityToolStore final : public SecretStore {
  public:
    using Writer = std::function<std::expected<void, SecretStoreError>(
        std::string_view service, std::string_view account, std::string_view secret)>;

    explicit SecurityToolStore(Writer write_item) : write_item_(std::move(write_item)) {}

    [[nodiscard]] std::expected<std::optional<std::string>, SecretStoreError> read(
        std::string_view service, std::string_view account, std::stop_token stop) const override;
    [[nodiscard]] std::expected<void, SecretStoreError> write(std::string_view service,
                                                              std::string_view account,
                                                              std::string_view secret,
                                                              std::stop_token stop) const override;
    [[nodiscard]] std::expected<void, SecretStoreError> erase(std::string_view service,
                                                              std::string_view account,
                                                              std::stop_token stop) const override;

  private:
    Writer write_item_;
};

}  // namespace platform::security_tool
