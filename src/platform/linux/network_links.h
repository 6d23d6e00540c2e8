#pragma once
// A watch on network interfaces and their addresses coming and going (the kernel's link and address notices).

#include "platform/fd.h"

namespace platform::network_links {

// A non-blocking netlink socket that turns readable when an interface is added, removed or changed, or an
// address comes or goes; not open when the kernel refuses one.
[[nodiscard]] Fd open_watch();

// Reads every pending message of `watch`, so that it is readable again only on the next change.
void drain(const Fd& watch);

}  // namespace platform::network_links
