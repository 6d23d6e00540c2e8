/*
 * Maps the module's errors to fixed code texts, which the commands and the callback server pass on
 * to the page.
 */
#include "auth/error.h"

namespace auth {

std::string_view error_code(const OpenIdError& error) {
    switch (error.kind) {
        case OpenIdError::Kind::network:
            return "network_error";
        case OpenIdError::Kind::invalid_callback:
            return "invalid_callback";
        case OpenIdError::Kind::bad_signature:
            return "bad_signature";
        case OpenIdError::Kind::malformed_steam_id:
            return "malformed_steam_id";
        case OpenIdError::Kind::unexpected_mode:
            return "unexpected_mode";
    }
    // Reached only if kind holds a value outside the enumerators; without a default label the
    // compiler can warn about an unhandled new kind.
    return "network_error";
}

std::string_view error_code(const AuthError& error) {
    // One overload per alternative: std::visit does not compile if AuthError gains a type that no
    // overload accepts.
    struct Visitor {
        std::string_view operator()(const keychain::KeychainError& e) const {
            return keychain::error_code(e);
        }
        std::string_view operator()(const steam_api::SteamApiError& e) const {
            return steam_api::error_code(e);
        }
        // Exact match picks the OpenIdError overload, not a conversion to AuthError, which would
        // recurse.
        std::string_view operator()(const OpenIdError& e) const { return error_code(e); }
        std::string_view operator()(const db::DbError& e) const { return db::error_code(e); }
        std::string_view operator()(const NoApiKey&) const { return "no_api_key"; }
        std::string_view operator()(const NoPlayer&) const { return "no_player"; }
    };
    return std::visit(Visitor{}, error);
}

}  // namespace auth
