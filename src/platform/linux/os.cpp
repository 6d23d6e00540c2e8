#include "platform/os.h"

namespace platform {

std::string_view os_name() {
    return "linux";
}

}  // namespace platform
