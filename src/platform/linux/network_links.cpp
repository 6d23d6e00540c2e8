#include "platform/linux/network_links.h"

#include <algorithm>
#include <array>

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <netpacket/packet.h>
#include <sys/socket.h>

namespace platform::network_links {

std::vector<int> non_loopback_indexes() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) {
        return {};
    }
    std::vector<int> indexes;
    // Every interface has one AF_PACKET entry, whatever its addresses and whether it is up.
    for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            (entry->ifa_flags & IFF_LOOPBACK) != 0) {
            continue;
        }
        sockaddr_ll link{};
        std::copy_n(reinterpret_cast<const unsigned char*>(entry->ifa_addr), sizeof link,
                    reinterpret_cast<unsigned char*>(&link));
        indexes.push_back(link.sll_ifindex);
    }
    ::freeifaddrs(list);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

Fd open_watch() {
    Fd watch(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!watch.open()) {
        return watch;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK;
    if (::bind(watch.get(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        watch.reset();
    }
    return watch;
}

void drain(const Fd& watch) {
    // The messages only say that something changed; the interfaces are listed afresh after.
    std::array<char, 8192> buffer{};
    while (::recv(watch.get(), buffer.data(), buffer.size(), 0) > 0) {
    }
}

}  // namespace platform::network_links
