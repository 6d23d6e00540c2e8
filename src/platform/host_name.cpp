/*
 * Asks uname for the node name and copies it out.
 */
#include "platform/host_name.h"

#include <sys/utsname.h>

namespace platform {

std::string host_name() {
    utsname names{};
    if (::uname(&names) != 0) {
        return {};
    }
    return names.nodename;
}

}  // namespace platform
