#include "friends_playing/error.h"

namespace friends_playing {

std::string_view error_code(const FriendsPlayingError& error) {
    struct Code {
        std::string_view operator()(const NotSignedIn&) const { return "not_signed_in"; }
        std::string_view operator()(const NoApiKey&) const { return "no_api_key"; }
        std::string_view operator()(const steam_api::SteamApiError& e) const {
            return steam_api::error_code(e);
        }
        std::string_view operator()(const db::DbError& e) const { return db::error_code(e); }
        std::string_view operator()(const library::LibraryError& e) const { return library::error_code(e); }
        std::string_view operator()(const metadata::MetadataError& e) const {
            return metadata::error_code(e);
        }
        std::string_view operator()(const KeyStoreFailure&) const { return "key_store_error"; }
    };
    return std::visit(Code{}, error);
}

}  // namespace friends_playing
