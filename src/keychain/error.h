#pragma once
// The key store's error. Every module that wraps it reports the code "key_store_error".

#include <string>
#include <string_view>
#include <system_error>

namespace keychain {

class KeychainError {
  public:
    enum class Kind { io, tool };

    // The tool could not be started or waited for.
    [[nodiscard]] static KeychainError io(std::error_code error) {
        return KeychainError(Kind::io, error, {});
    }
    // The store refused: `text` is the tool's own error output (decoded, untrimmed) or the store's message.
    // It never contains a secret.
    [[nodiscard]] static KeychainError tool(std::string text) {
        return KeychainError(Kind::tool, {}, std::move(text));
    }

    [[nodiscard]] Kind kind() const { return kind_; }
    [[nodiscard]] std::error_code io_error() const { return io_; }
    [[nodiscard]] const std::string& tool_text() const { return text_; }

    // "io: <the system's text>" or "security CLI error: <the tool's text>", on every platform.
    [[nodiscard]] std::string message() const;

    friend bool operator==(const KeychainError&, const KeychainError&) = default;

  private:
    KeychainError(Kind kind, std::error_code io, std::string text)
        : kind_(kind), io_(io), text_(std::move(text)) {}

    Kind kind_;
    std::error_code io_;
    std::string text_;
};

[[nodiscard]] constexpr std::string_view error_code(const KeychainError&) {
    return "key_store_error";
}

}  // namespace keychain
