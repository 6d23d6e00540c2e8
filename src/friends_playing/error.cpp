/*
 * Maps an error to its code text by asking error_code of the module whose type the variant holds;
 * a type added to the variant does not compile until Code can take it.
 */
#include "friends_playing/error.h"

namespace friends_playing {

std::string_view error_code(const FriendsPlayingError& error) {
    struct Code {
        std::string_view operator()(const steam_api::SteamApiError& e) const {
            return steam_api::error_code(e);
        }
        std::string_view operator()(const db::DbError& e) const { return db::error_code(e); }
        std::string_view operator()(const library::LibraryError& e) const { return library::error_code(e); }
        std::string_view operator()(const metadata::MetadataError& e) const {
            return metadata::error_code(e);
        }
    };
    return std::visit(Code{}, error);
}

}  // namespace friends_playing
