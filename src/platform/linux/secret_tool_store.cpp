// Linux secret store: the `secret-tool` program (libsecret) over the session's Secret Service.
//
// secret-tool's conventions: `lookup` prints the stored bytes as they are; `store` reads the secret from its
// standard input (never from an argument) and replaces an item with the same attributes; a missing item
// (lookup, clear) is exit status 1 with nothing on the error output, while real failures print
// "secret-tool: ..." there.

#include <string>

#include "platform/secret_store.h"

namespace platform {

namespace {

std::vector<std::string> attributes(std::string verb, std::string_view service, std::string_view account) {
    return {"secret-tool", std::move(verb), "service", std::string(service), "account", std::string(account)};
}

bool is_missing_item(const process::Finished& finished) {
    return finished.exit_code == 1 && finished.err.empty();
}

class SecretToolStore final : public SecretStore {
  public:
    [[nodiscard]] std::expected<std::optional<std::string>, SecretStoreError> read(
        std::string_view service, std::string_view account, std::stop_token stop) const override {
        auto finished = run_store_tool(attributes("lookup", service, account), stop);
        if (!finished) {
            return std::unexpected(finished.error());
        }
        if (finished->success()) {
            return std::move(finished->out);
        }
        if (is_missing_item(*finished)) {
            return std::nullopt;
        }
        return std::unexpected(tool_failure(*finished));
    }

    [[nodiscard]] std::expected<void, SecretStoreError> write(std::string_view service,
                                                              std::string_view account,
                                                              std::string_view secret,
                                                              std::stop_token stop) const override {
        auto argv = attributes("store", service, account);
        argv.insert(argv.begin() + 2, "--label=" + std::string(service) + " " + std::string(account));
        auto finished = run_store_tool(std::move(argv), stop, std::string(secret));
        if (!finished) {
            return std::unexpected(finished.error());
        }
        if (finished->success()) {
            return {};
        }
        return std::unexpected(tool_failure(*finished));
    }

    [[nodiscard]] std::expected<void, SecretStoreError> erase(std::string_view service,
                                                              std::string_view account,
                                                              std::stop_token stop) const override {
        auto finished = run_store_tool(attributes("clear", service, account), stop);
        if (!finished) {
            return std::unexpected(finished.error());
        }
        if (finished->success() || is_missing_item(*finished)) {
            return {};
        }
        return std::unexpected(tool_failure(*finished));
    }
};

}  // namespace

std::unique_ptr<SecretStore> make_secret_store() {
    return std::make_unique<SecretToolStore>();
}

}  // namespace platform
