/*
 * Turns a GroupError into its code text by visiting the variant, handing wrapped errors on to the
 * error_code of the module they came from.
 */
#include "group/error.h"

namespace group {

std::string_view error_code(const GroupError& error) {
    // There is no catch-all overload, so a new variant case that none of these accepts stops the
    // build.
    struct Code {
        std::string_view operator()(const GroupFull&) const { return "group_full"; }
        std::string_view operator()(const VanityNotResolved&) const { return "vanity_not_resolved"; }
        std::string_view operator()(const SelfAdd&) const { return "self_add"; }
        std::string_view operator()(const NoPlayer&) const { return "no_player"; }
        std::string_view operator()(const steam_api::SteamApiError& e) const {
            return steam_api::error_code(e);
        }
        std::string_view operator()(const db::DbError& e) const { return db::error_code(e); }
        std::string_view operator()(const library::LibraryError& e) const { return library::error_code(e); }
    };
    return std::visit(Code{}, error);
}

}  // namespace group
