#pragma once
// The announced service's entry groups on one connection to avahi-daemon. The service stands in one group per
// interface that a phone can hear it on, so a link that comes or goes touches only its own group and the
// others' announcements stay as they are. The daemon takes 32 entries in a group and 1024 objects (groups
// among them) from one client by default: past kGroupLimit interfaces, or past what the daemon takes, the
// service is registered once for every interface instead (loopback then included, which the daemon's own
// lists of interfaces may still leave out). Everything here runs on the client's poll thread.

#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>

#include "platform/linux/avahi_handles.h"
#include "platform/mdns.h"

namespace platform {

class AvahiPublication {
  public:
    // One group per interface up to this many interfaces.
    static constexpr std::size_t kGroupLimit = 64;

    struct Hooks {
        // The daemon refused or dropped the service: its error code. Once per placement.
        std::function<void(int error)> refused;
        // A group of the service was published.
        std::function<void()> published;
    };

    // `service.type` without the ".local." domain.
    AvahiPublication(const MdnsService& service, Hooks hooks);
    AvahiPublication(const AvahiPublication&) = delete;
    AvahiPublication& operator=(const AvahiPublication&) = delete;
    // Withdraws the service: the groups are freed, on a client that must still be there.
    ~AvahiPublication() = default;

    // Whether the groups were last placed for exactly these interfaces, whatever the daemon answered.
    [[nodiscard]] bool placed_for(const std::vector<int>& interfaces) const {
        return interfaces == interfaces_;
    }
    // Puts the service on `interfaces` (announceable indexes, ascending): groups of interfaces that went are
    // freed, groups are made for those that came, and the others are left alone. After a refusal the daemon
    // is asked afresh on every interface.
    void place(AvahiClient* client, std::vector<int> interfaces);
    // The daemon runs (again, or under a new host name): every group anew, any refusal and learnt limit
    // forgotten.
    void start_over(AvahiClient* client, std::vector<int> interfaces);
    // The daemon went away, or is about to register its host name again: its groups go.
    void drop_groups() { groups_.clear(); }
    // The client is about to be freed, and frees its groups with it.
    void release_groups();

  private:
    static void group_changed(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data);
    void arrange(AvahiClient* client);
    [[nodiscard]] int fill(AvahiEntryGroup* group, int interface) const;
    [[nodiscard]] int refill_renamed(AvahiClient* client);
    void fail(int error);

    const MdnsService service_;
    const Hooks hooks_;
    avahi_handles::StringList txt_;
    std::string name_;  // the instance name in use, renamed on a collision
    // By interface index; AVAHI_IF_UNSPEC holds the one registration on every interface.
    std::map<int, avahi_handles::EntryGroup> groups_;
    std::vector<int> interfaces_;  // those of the last placement
    std::size_t group_limit_ = kGroupLimit;
    // A refusal stands: asked again only for other interfaces or a daemon that starts afresh.
    bool failed_ = false;
};

}  // namespace platform
