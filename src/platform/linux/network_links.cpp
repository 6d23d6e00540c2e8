#include "platform/linux/network_links.h"

#include <array>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

namespace platform::network_links {

Fd open_watch() {
    Fd watch(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE));
    if (!watch.open()) {
        return watch;
    }
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    // Addresses too: a link usually comes up first and gets its address a moment later.
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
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
