/*
 * Reads the system's interface list through getifaddrs and turns it into two views.
 * ipv4_interfaces gives the IPv4 addresses of interfaces that are up, while
 * announceable_interface_indexes reduces each entry to flags and leaves the choice to
 * announceable_indexes, which makes no system calls and so works on made-up entries too.
 */
#include "platform/net_interfaces.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

namespace platform {

namespace {

// Ties the list to freeifaddrs, so it is released on every return path; entries point into it and
// must not outlive it.
struct IfaddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};
using IfaddrsList = std::unique_ptr<ifaddrs, IfaddrsDeleter>;

std::expected<IfaddrsList, std::error_code> list_interfaces() {
    ifaddrs* raw = nullptr;
    if (::getifaddrs(&raw) != 0) {
        return std::unexpected(std::error_code(errno, std::system_category()));
    }
    return IfaddrsList(raw);
}

}  // namespace

std::expected<std::vector<Ipv4Interface>, std::error_code> ipv4_interfaces() {
    auto list = list_interfaces();
    if (!list) {
        return std::unexpected(list.error());
    }
    std::vector<Ipv4Interface> out;
    for (const ifaddrs* entry = list->get(); entry != nullptr; entry = entry->ifa_next) {
        // ifa_addr may be null for an interface without an address, so it is tested before the
        // family is read.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET ||
            (entry->ifa_flags & IFF_UP) == 0) {
            continue;
        }
        Ipv4Interface item;
        item.name = entry->ifa_name;
        item.address = ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr);
        // Without a netmask the prefix length stays 0.
        if (entry->ifa_netmask != nullptr) {
            const std::uint32_t mask =
                ntohl(reinterpret_cast<const sockaddr_in*>(entry->ifa_netmask)->sin_addr.s_addr);
            item.prefix_length = static_cast<std::uint8_t>(std::popcount(mask));
        }
        item.loopback = (entry->ifa_flags & IFF_LOOPBACK) != 0;
        out.push_back(std::move(item));
    }
    return out;
}

std::vector<int> announceable_indexes(std::span<const InterfaceEntry> entries) {
    std::vector<int> indexes;
    for (const InterfaceEntry& entry : entries) {
        // if_nametoindex returns 0 for a name it cannot resolve, so index 0 is left out.
        if (entry.up && entry.multicast && !entry.loopback && entry.ip_address && entry.index > 0) {
            indexes.push_back(entry.index);
        }
    }
    // An interface stands once per address it has.
    std::ranges::sort(indexes);
    // unique drops only neighbouring duplicates, hence the sort first: 5, 4, 5 becomes 4, 5, 5 and
    // then 4, 5.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

std::vector<int> announceable_interface_indexes() {
    auto list = list_interfaces();
    if (!list) {
        return {};
    }
    std::vector<InterfaceEntry> entries;
    for (const ifaddrs* entry = list->get(); entry != nullptr; entry = entry->ifa_next) {
        // An entry without an address counts as AF_UNSPEC and so never as an IP address.
        const int family = entry->ifa_addr == nullptr ? AF_UNSPEC : entry->ifa_addr->sa_family;
        entries.push_back(
            InterfaceEntry{static_cast<int>(::if_nametoindex(entry->ifa_name)),
                           (entry->ifa_flags & IFF_UP) != 0, (entry->ifa_flags & IFF_MULTICAST) != 0,
                           (entry->ifa_flags & IFF_LOOPBACK) != 0, family == AF_INET || family == AF_INET6});
    }
    return announceable_indexes(entries);
}

}  // namespace platform
