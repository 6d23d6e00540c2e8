#include "platform/linux/avahi_publication.h"

#include <algorithm>

#include <avahi-common/alternative.h>
#include <avahi-common/error.h>
#include <avahi-common/strlst.h>

namespace platform {

namespace {

// How many of Avahi's alternative names are tried while each is taken in turn.
constexpr int kRenameTries = 100;

}  // namespace

AvahiPublication::AvahiPublication(const MdnsService& service, Hooks hooks)
    : service_(service), hooks_(std::move(hooks)), name_(service.instance_name) {
    for (const auto& [key, value] : service_.txt) {
        txt_.reset(avahi_string_list_add_pair(txt_.release(), key.c_str(), value.c_str()));
    }
}

void AvahiPublication::place(AvahiClient* client, std::vector<int> interfaces) {
    interfaces_ = std::move(interfaces);
    if (failed_) {
        groups_.clear();
        failed_ = false;
    }
    arrange(client);
}

void AvahiPublication::start_over(AvahiClient* client, std::vector<int> interfaces) {
    groups_.clear();
    failed_ = false;
    group_limit_ = kGroupLimit;
    place(client, std::move(interfaces));
}

void AvahiPublication::release_groups() {
    for (auto& [index, group] : groups_) {
        (void)group.release();
    }
    groups_.clear();
}

void AvahiPublication::group_changed(AvahiEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto& self = *static_cast<AvahiPublication*>(data);
    if (state == AVAHI_ENTRY_GROUP_COLLISION) {
        // Another host announces this instance name on that interface. The renaming replaces every group,
        // this one too: the other links' notices of the same collision go with the old groups.
        if (const int error = self.refill_renamed(avahi_entry_group_get_client(group)); error != 0) {
            self.fail(error);
        }
    } else if (state == AVAHI_ENTRY_GROUP_FAILURE) {
        self.fail(avahi_client_errno(avahi_entry_group_get_client(group)));
    } else if (state == AVAHI_ENTRY_GROUP_ESTABLISHED && !self.failed_) {
        self.hooks_.published();
    }
}

// The groups for interfaces_: those of interfaces that went are freed first (a registration on every
// interface clashes with one on a single interface of the same name), then the missing ones are made and
// filled.
void AvahiPublication::arrange(AvahiClient* client) {
    const std::vector<int> targets =
        interfaces_.size() > group_limit_ ? std::vector<int>{AVAHI_IF_UNSPEC} : interfaces_;
    std::erase_if(groups_, [&targets](const auto& entry) {
        return std::ranges::find(targets, entry.first) == targets.end();
    });
    std::vector<int> added;
    for (const int index : targets) {
        if (groups_.contains(index)) {
            continue;
        }
        avahi_handles::EntryGroup group(avahi_entry_group_new(client, group_changed, this));
        if (!group) {
            const int error = avahi_client_errno(client);
            if (error == AVAHI_ERR_TOO_MANY_OBJECTS && index != AVAHI_IF_UNSPEC) {
                // The daemon takes fewer groups from a client: one registration for every interface.
                // groups_ holds targets only and lacks this one, so the limit is below the interfaces'
                // number.
                group_limit_ = groups_.size();
                arrange(client);
            } else {
                fail(error);
            }
            return;
        }
        groups_.emplace(index, std::move(group));
        added.push_back(index);
    }
    int error = 0;
    for (const int index : added) {
        error = fill(groups_.at(index).get(), index);
        if (error != 0) {
            break;
        }
    }
    if (error == AVAHI_ERR_COLLISION) {
        // Another program on this daemon holds the name.
        error = refill_renamed(client);
    }
    if (error != 0) {
        fail(error);
    }
}

// The service on `interface` in the empty `group`, committed; the daemon's error.
int AvahiPublication::fill(AvahiEntryGroup* group, int interface) const {
    // No host: the SRV record names the daemon's host name, whose records the daemon alone publishes.
    int error = avahi_entry_group_add_service_strlst(
        group, interface, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0), name_.c_str(),
        service_.type.c_str(), nullptr, nullptr, service_.port, txt_.get());
    if (error == 0) {
        error = avahi_entry_group_commit(group);
    }
    return error;
}

// Avahi's next alternative name, in every group, so that the service keeps one name on every interface; the
// daemon's error. The groups are new ones, not the old ones reset: a host heard over several links collides
// with each link's group, and the daemon's notices of that one collision may still be on their way, queued
// behind the renaming; the client drops the notices of a freed group, so one collision renames once.
int AvahiPublication::refill_renamed(AvahiClient* client) {
    int error = AVAHI_ERR_COLLISION;
    for (int tries = 0; error == AVAHI_ERR_COLLISION && tries < kRenameTries; ++tries) {
        const avahi_handles::Text other(avahi_alternative_service_name(name_.c_str()));
        name_ = other.get();
        error = 0;
        // All freed before any is made: never two names at once, even when a new group is refused, and
        // within the daemon's limit of objects.
        for (auto& [index, group] : groups_) {
            group.reset();
        }
        for (auto& [index, group] : groups_) {
            group.reset(avahi_entry_group_new(client, group_changed, this));
            error = group ? fill(group.get(), index) : avahi_client_errno(client);
            if (error != 0) {
                break;
            }
        }
    }
    return error;
}

void AvahiPublication::fail(int error) {
    if (!failed_) {
        failed_ = true;
        hooks_.refused(error);
    }
}

}  // namespace platform
