/*
 * Maps each error kind to a fixed text code, leaving out the status, cause and item name the error
 * may carry.
 */
#include "steam_api/error.h"

namespace steam_api {

std::string_view error_code(const SteamApiError& error) {
    switch (error.kind()) {
        case SteamApiError::Kind::http:
            return "network_error";
        case SteamApiError::Kind::invalid_key:
            return "invalid_api_key";
        case SteamApiError::Kind::status:
            return "steam_error";
        case SteamApiError::Kind::not_found:
            return "not_found";
    }
    // Reached only by a value outside the enumerators, since each case returns.
    return "network_error";
}

}  // namespace steam_api
