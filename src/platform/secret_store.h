#pragma once
// The system's secret store: one item per (service, account), holding a secret. Linux uses secret-tool over
// the Secret Service, macOS the user's keychain. There is no fallback to a file: with no store running every
// call fails. Secrets never travel in a process's argument list. A stop requested through a call's `stop`
// ends a call that waits on the store's tool (the tool is killed and waited for): an io failure with
// ECANCELED.

#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/process.h"

namespace platform {

// Why a store call failed.
struct SecretStoreError {
    enum class Kind {
        io,    // the tool could not be started or waited for: `io` says why
        tool,  // the store refused: `text` is the tool's own error output (bytes as written, untrimmed) or
               // the store's message; it never contains a secret
    };
    Kind kind;
    std::error_code io;
    std::string text;

    [[nodiscard]] static SecretStoreError io_failure(std::error_code error) { return {Kind::io, error, {}}; }
    [[nodiscard]] static SecretStoreError refused(std::string text) {
        return {Kind::tool, {}, std::move(text)};
    }
};

class SecretStore {
  public:
    virtual ~SecretStore() = default;

    // The stored bytes exactly as the store returns them (the caller decodes and trims), or none when no
    // item exists.
    [[nodiscard]] virtual std::expected<std::optional<std::string>, SecretStoreError> read(
        std::string_view service, std::string_view account, std::stop_token stop) const = 0;
    // Creates the item or replaces its secret.
    [[nodiscard]] virtual std::expected<void, SecretStoreError> write(std::string_view service,
                                                                      std::string_view account,
                                                                      std::string_view secret,
                                                                      std::stop_token stop) const = 0;
    // Succeeds also when no item exists.
    [[nodiscard]] virtual std::expected<void, SecretStoreError> erase(std::string_view service,
                                                                      std::string_view account,
                                                                      std::stop_token stop) const = 0;
};

// The store of the platform this program was built for.
[[nodiscard]] std::unique_ptr<SecretStore> make_secret_store();

// Runs a store's command-line tool (found on PATH) with both outputs captured and waits for it, until its
// end or a stop; stdin is /dev/null unless `input` is given. A tool that cannot be started is an io failure.
[[nodiscard]] std::expected<process::Finished, SecretStoreError> run_store_tool(
    std::vector<std::string> argv, const std::stop_token& stop,
    std::optional<std::string> input = std::nullopt);

// The store's refusal carrying the tool's error output as it wrote it (the key store decodes it).
[[nodiscard]] SecretStoreError tool_failure(const process::Finished& finished);

}  // namespace platform
