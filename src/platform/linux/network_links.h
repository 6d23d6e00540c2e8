#pragma once
// The network interfaces the mDNS announcement goes out on, and a watch on interfaces coming and going.

#include <vector>

#include "platform/fd.h"

namespace platform::network_links {

// The index of every interface but loopback, up or not, in ascending order; empty when they cannot be
// listed.
[[nodiscard]] std::vector<int> non_loopback_indexes();

// A non-blocking netlink socket that turns readable when an interface is added, removed or changed; not
// open when the kernel refuses one.
[[nodiscard]] Fd open_watch();

// Reads every pending message of `watch`, so that it is readable again only on the next change.
void drain(const Fd& watch);

}  // namespace platform::network_links
