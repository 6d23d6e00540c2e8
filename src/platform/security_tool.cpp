/*
 * Reading and erasing share one path: build an argv, run it through run_store_tool, then let an
 * interpret function turn the finished run into a result. A run that yields no finished process
 * skips the interpretation and passes its error on. Writing takes another way, through
 * write_item_.
 */
#include "platform/security_tool.h"

namespace platform::security_tool {

// Each value is an argv element of its own and no shell parses it, so spaces or quotes in a
// service name need no escaping. With -w the tool prints just the password, which lets
// interpret_find hand on the output whole.
std::vector<std::string> find_argv(std::string_view service, std::string_view account) {
    return {"security", "find-generic-password", "-s", std::string(service),
            "-a",       std::string(account),    "-w"};
}

std::vector<std::string> delete_argv(std::string_view service, std::string_view account) {
    return {"security", "delete-generic-password", "-s", std::string(service), "-a", std::string(account)};
}

// The match is case-sensitive and either fragment is enough, anywhere in the text.
bool is_not_found_message(std::string_view text) {
    return text.find("could not be found") != std::string_view::npos ||
           text.find("SecKeychainSearchCopyNext") != std::string_view::npos;
}

std::expected<std::optional<std::string>, SecretStoreError> interpret_find(
    const process::Finished& finished) {
    if (finished.success()) {
        return finished.out;
    }
    // Asked only after a failed run. No item gives an empty optional, while an item with an empty
    // secret gives an optional holding the output.
    if (is_not_found_message(finished.err)) {
        return std::nullopt;
    }
    return std::unexpected(tool_failure(finished));
}

std::expected<void, SecretStoreError> interpret_delete(const process::Finished& finished) {
    // An item already absent counts as erased, so erasing twice succeeds both times.
    if (finished.success() || is_not_found_message(finished.err)) {
        return {};
    }
    return std::unexpected(tool_failure(finished));
}

std::expected<std::optional<std::string>, SecretStoreError> SecurityToolStore::read(
    std::string_view service, std::string_view account, std::stop_token stop) const {
    auto finished = run_store_tool(find_argv(service, account), stop);
    // A stop arrives here as an io failure with ECANCELED, never as a missing item.
    if (!finished) {
        return std::unexpected(finished.error());
    }
    return interpret_find(*finished);
}

std::expected<void, SecretStoreError> SecurityToolStore::write(std::string_view service,
                                                               std::string_view account,
                                                               std::string_view secret,
                                                               std::stop_token /*stop*/) const {
    return write_item_(service, account, secret);
}

std::expected<void, SecretStoreError> SecurityToolStore::erase(std::string_view service,
                                                               std::string_view account,
                                                               std::stop_token stop) const {
    auto finished = run_store_tool(delete_argv(service, account), stop);
    if (!finished) {
        return std::unexpected(finished.error());
    }
    return interpret_delete(*finished);
}

}  // namespace platform::security_tool
