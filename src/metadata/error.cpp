/*
 * Turns a metadata error into a short code by visiting the variant; Steam and database errors
 * delegate to their own modules, JSON errors get a constant.
 */
#include "metadata/error.h"

namespace metadata {

std::string_view error_code(const MetadataError& error) {
    struct Code {
        std::string_view operator()(const steam_api::SteamApiError& e) const {
            return steam_api::error_code(e);
        }
        std::string_view operator()(const db::DbError& e) const { return db::error_code(e); }
        std::string_view operator()(const JsonError&) const { return "serde_error"; }
    };
    return std::visit(Code{}, error);
}

}  // namespace metadata
