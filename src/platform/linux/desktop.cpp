/*
 * Returns XDG_CURRENT_DESKTOP unparsed: unset gives nullopt, set but empty gives an empty string.
 */
#include "platform/desktop.h"

#include <cstdlib>

namespace platform {

std::optional<std::string> current_desktop() {
    const char* value = std::getenv("XDG_CURRENT_DESKTOP");
    if (value == nullptr) {
        return std::nullopt;
    }
    return std::string(value);
}

}  // namespace platform
