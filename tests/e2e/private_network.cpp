/*
 * Judges by the flags of the listed interfaces; when the listing fails the answer is no, so the
 * tests skip rather than run exposed.
 */
#include "private_network.h"

#include <ifaddrs.h>
#include <net/if.h>

namespace e2e {

bool network_is_private() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return false;
    }
    // Flags rather than counts, as an interface can be listed once per address.
    bool loopback_up = false;
    bool other_up = false;
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if ((entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        if ((entry->ifa_flags & IFF_LOOPBACK) != 0) {
            loopback_up = true;
        } else {
            other_up = true;
        }
    }
    ::freeifaddrs(list);
    return loopback_up && !other_up;
}

}  // namespace e2e
