#pragma once
// Owning handles for Avahi's objects; nothing else calls their free functions.

#include <memory>

#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-core/core.h>
#include <avahi-core/publish.h>

namespace platform::avahi_handles {

struct ThreadedPollFree {
    // Stops the poll's thread first when it runs.
    void operator()(AvahiThreadedPoll* poll) const { avahi_threaded_poll_free(poll); }
};
struct ServerFree {
    void operator()(AvahiServer* server) const { avahi_server_free(server); }
};
struct EntryGroupFree {
    void operator()(AvahiSEntryGroup* group) const { avahi_s_entry_group_free(group); }
};
struct StringListFree {
    void operator()(AvahiStringList* list) const { avahi_string_list_free(list); }
};
struct TextFree {
    void operator()(char* text) const { avahi_free(text); }
};

using ThreadedPoll = std::unique_ptr<AvahiThreadedPoll, ThreadedPollFree>;
using Server = std::unique_ptr<AvahiServer, ServerFree>;
using EntryGroup = std::unique_ptr<AvahiSEntryGroup, EntryGroupFree>;
using StringList = std::unique_ptr<AvahiStringList, StringListFree>;
// A text that Avahi allocated (an alternative name, say).
using Text = std::unique_ptr<char, TextFree>;

// A server configuration whose lists and texts are freed at the end of its scope.
class ServerConfig {
  public:
    ServerConfig() { avahi_server_config_init(&config_); }
    ~ServerConfig() { avahi_server_config_free(&config_); }
    ServerConfig(const ServerConfig&) = delete;
    ServerConfig& operator=(const ServerConfig&) = delete;
    [[nodiscard]] AvahiServerConfig* get() { return &config_; }
    AvahiServerConfig* operator->() { return &config_; }

  private:
    AvahiServerConfig config_{};
};

}  // namespace platform::avahi_handles
