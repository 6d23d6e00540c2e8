#pragma once
// The Battle.net commands' error; failures are recorded under the module name "battlenet".

#include <string_view>

namespace battlenet {

inline constexpr std::string_view kModule = "battlenet";

enum class Error {
    bad_uid,        // a uid with a character other than ASCII letters, digits and "_"
    not_installed,  // no launcher install in product.db, or its application is missing
    open_error,     // the opener or the launcher could not be started
};

// "battlenet_bad_uid", "battlenet_not_installed", "battlenet_open_error".
[[nodiscard]] std::string_view error_code(Error error);

}  // namespace battlenet
