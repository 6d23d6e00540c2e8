#include "platform/desktop.h"

namespace platform {

// macOS has one desktop and no name for it.
std::optional<std::string> current_desktop() {
    return std::nullopt;
}

}  // namespace platform
