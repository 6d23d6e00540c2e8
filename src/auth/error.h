#pragma once
// The errors of the Steam sign-in, the key commands and the sign-out, with their stable code texts.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "db/error.h"
#include "keychain/error.h"
#include "runtime/http/http_client.h"
#include "steam_api/error.h"

namespace auth {

// Module text under which this module's failures are recorded.
inline constexpr std::string_view kModule = "auth";

// Failures of the sign-in callback and its check with the provider.
struct OpenIdError {
    enum class Kind { network, invalid_callback, bad_signature, malformed_steam_id, unexpected_mode };
    Kind kind;
    std::optional<runtime::HttpError> transport{};  // network
    std::optional<std::string> mode{};              // unexpected_mode: the mode received, none when missing

    bool operator==(const OpenIdError&) const = default;
};

// "network_error", "invalid_callback", "bad_signature", "malformed_steam_id" or "unexpected_mode".
[[nodiscard]] std::string_view error_code(const OpenIdError& error);

struct NoApiKey {
    bool operator==(const NoApiKey&) const = default;
};
struct NoPlayer {
    std::string steam_id;
    bool operator==(const NoPlayer&) const = default;
};

using AuthError = std::variant<keychain::KeychainError, steam_api::SteamApiError, OpenIdError, db::DbError,
                               NoApiKey, NoPlayer>;

// "key_store_error", the Steam or OpenID error's own code, "db_error", "no_api_key" or "no_player".
[[nodiscard]] std::string_view error_code(const AuthError& error);

}  // namespace auth
