/*
 * Maps an error to a fixed text code by its kind; only the status kind looks further, at the HTTP
 * status.
 */
#include "morvaine_api/error.h"

namespace morvaine_api {

std::string_view error_code(const ApiError& error) {
    switch (error.kind()) {
        case ApiError::Kind::network:
            return "network_error";
        case ApiError::Kind::no_api_key:
            return "no_api_key";
        case ApiError::Kind::key_store:
            return "key_store_error";
        case ApiError::Kind::status:
            if (error.http_status() == 401) {
                return "unauthorized";
            }
            if (error.http_status() == 404) {
                return "not_found";
            }
            return "morvaine_error";
    }
    // Reached only by a value outside the enumerators, since every case above returns.
    return "network_error";
}

}  // namespace morvaine_api
