#pragma once
// Owning handles for Avahi's objects; nothing else calls their free functions.

#include <memory>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/watch.h>

namespace platform::avahi_handles {

struct ThreadedPollFree {
    // Stops the poll's thread first when it runs.
    void operator()(AvahiThreadedPoll* poll) const { avahi_threaded_poll_free(poll); }
};
struct ClientFree {
    // Also frees the client's entry groups, which withdraws their records.
    void operator()(AvahiClient* client) const { avahi_client_free(client); }
};
struct EntryGroupFree {
    void operator()(AvahiEntryGroup* group) const { avahi_entry_group_free(group); }
};
struct StringListFree {
    void operator()(AvahiStringList* list) const { avahi_string_list_free(list); }
};
struct WatchFree {
    const AvahiPoll* api = nullptr;  // the poll the watch was made on
    void operator()(AvahiWatch* watch) const { api->watch_free(watch); }
};
struct TextFree {
    void operator()(char* text) const { avahi_free(text); }
};

using ThreadedPoll = std::unique_ptr<AvahiThreadedPoll, ThreadedPollFree>;
using Client = std::unique_ptr<AvahiClient, ClientFree>;
using EntryGroup = std::unique_ptr<AvahiEntryGroup, EntryGroupFree>;
// A watch on a descriptor; freed before the descriptor closes and before its poll.
using Watch = std::unique_ptr<AvahiWatch, WatchFree>;
using StringList = std::unique_ptr<AvahiStringList, StringListFree>;
// A text that Avahi allocated (an alternative name, say).
using Text = std::unique_ptr<char, TextFree>;

}  // namespace platform::avahi_handles
