/*
 * Constant Linux names, as views of string literals that never expire.
 */
#include "platform/os.h"

namespace platform {

std::string_view os_name() {
    return "linux";
}

std::string_view store_requirements_member() {
    return "linux_requirements";
}

}  // namespace platform
