// The mDNS responder on Linux: Avahi's core library embedded in the process (no daemon, no D-Bus), on its
// own threaded poll. Every call into a server happens before the poll's thread starts, under its lock, or on
// it.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <avahi-common/alternative.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>
#include <avahi-common/strlst.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>
#include <avahi-core/core.h>
#include <avahi-core/log.h>
#include <avahi-core/publish.h>

#include "platform/linux/avahi_handles.h"
#include "platform/mdns.h"

namespace platform {

namespace {

// Avahi's log hook is one process-wide function pointer without user data.
std::mutex log_mutex;  // guards log_sink
std::function<void(std::string_view)> log_sink;

void route_log(AvahiLogLevel level, const char* text) {
    if (level > AVAHI_LOG_ERROR) {
        return;  // warnings, notices and debug lines describe normal operation
    }
    std::lock_guard lock(log_mutex);
    if (log_sink) {
        log_sink(text);
    }
}

// What the poll thread owns for one responder. Freed on that thread by teardown(); the group goes before
// its server.
struct Registration {
    MdnsService service;
    std::string service_name;  // the instance name in use, renamed on a collision
    avahi_handles::Server server;
    avahi_handles::EntryGroup group;
};

void add_service(AvahiServer* server, Registration& r);

void group_changed(AvahiServer* server, AvahiSEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto& r = *static_cast<Registration*>(data);
    if (state != AVAHI_ENTRY_GROUP_COLLISION) {
        return;
    }
    // Someone else announces this instance name: take Avahi's next alternative and register again.
    const avahi_handles::Text other(avahi_alternative_service_name(r.service_name.c_str()));
    r.service_name = other.get();
    avahi_s_entry_group_reset(group);
    add_service(server, r);
}

void add_service(AvahiServer* server, Registration& r) {
    if (!r.group) {
        r.group.reset(avahi_s_entry_group_new(server, group_changed, &r));
        if (!r.group) {
            route_log(AVAHI_LOG_ERROR, avahi_strerror(avahi_server_errno(server)));
            return;
        }
    }
    avahi_handles::StringList txt;
    for (const auto& [key, value] : r.service.txt) {
        txt.reset(avahi_string_list_add_pair(txt.release(), key.c_str(), value.c_str()));
    }
    // No host: the SRV record names the server's own host name, which follows host-name collisions.
    int error = avahi_server_add_service_strlst(
        server, r.group.get(), AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
        r.service_name.c_str(), r.service.type.c_str(), nullptr, nullptr, r.service.port, txt.get());
    if (error == 0) {
        error = avahi_s_entry_group_commit(r.group.get());
    }
    if (error != 0) {
        route_log(AVAHI_LOG_ERROR, avahi_strerror(error));
    }
}

void server_changed(AvahiServer* server, AvahiServerState state, void* data) {
    auto& r = *static_cast<Registration*>(data);
    switch (state) {
        case AVAHI_SERVER_RUNNING:
            if (!r.group || avahi_s_entry_group_is_empty(r.group.get())) {
                add_service(server, r);
            }
            break;
        case AVAHI_SERVER_COLLISION: {
            // Another machine holds the host name: take the next alternative; the records follow it.
            const avahi_handles::Text other(avahi_alternative_host_name(avahi_server_get_host_name(server)));
            if (r.group) {
                avahi_s_entry_group_reset(r.group.get());
            }
            if (const int error = avahi_server_set_host_name(server, other.get()); error != 0) {
                route_log(AVAHI_LOG_ERROR, avahi_strerror(error));
            }
            break;
        }
        case AVAHI_SERVER_REGISTERING:
            if (r.group) {
                avahi_s_entry_group_reset(r.group.get());
            }
            break;
        case AVAHI_SERVER_FAILURE:
            route_log(AVAHI_LOG_ERROR, avahi_strerror(avahi_server_errno(server)));
            break;
        case AVAHI_SERVER_INVALID:
            break;
    }
}

// On the poll thread: withdraw (goodbye packets), free, and end the loop.
struct Teardown {
    AvahiThreadedPoll* poll;                     // owned by the provider until `finished`
    std::unique_ptr<Registration> registration;  // null when nothing was registered
    std::shared_ptr<std::atomic<bool>> finished;
};
void teardown(AvahiTimeout* timeout, void* data) {
    const std::unique_ptr<Teardown> t(static_cast<Teardown*>(data));
    avahi_threaded_poll_get(t->poll)->timeout_free(timeout);
    t->registration.reset();
    t->finished->store(true);
    avahi_threaded_poll_quit(t->poll);
}

std::string without_local_suffix(std::string host) {
    for (const std::string_view suffix : {".local.", ".local"}) {
        if (host.ends_with(suffix)) {
            host.resize(host.size() - suffix.size());
            break;
        }
    }
    return host;
}

// Owned by the configuration it is put into.
AvahiStringList* string_list(const std::vector<std::string>& items) {
    avahi_handles::StringList list;
    for (const auto& item : items) {
        list.reset(avahi_string_list_add(list.release(), item.c_str()));
    }
    return list.release();
}

struct Retired {
    avahi_handles::ThreadedPoll poll;
    std::shared_ptr<std::atomic<bool>> finished;
};

class AvahiProvider;

class AvahiResponder final : public MdnsResponder {
  public:
    AvahiResponder(AvahiProvider& provider, const MdnsOptions& options, avahi_handles::ThreadedPoll poll)
        : provider_(provider), options_(options), poll_(std::move(poll)) {}
    ~AvahiResponder() override { shut_down(); }

    std::expected<void, std::string> announce(const MdnsService& service) override;
    void shut_down() override;

  private:
    AvahiProvider& provider_;
    const MdnsOptions options_;
    avahi_handles::ThreadedPoll poll_;  // null once shut down
    // Made by announce(); handed to the poll's thread at shut-down once that thread runs.
    std::unique_ptr<Registration> registration_;
    bool started_ = false;  // the poll's thread runs
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

class AvahiProvider final : public MdnsProvider {
  public:
    AvahiProvider(MdnsOptions options, std::function<void(std::string_view)> log_error)
        : options_(std::move(options)) {
        std::lock_guard lock(log_mutex);
        log_sink = std::move(log_error);
        avahi_set_log_function(route_log);
    }
    // The teardown of each responder runs first thing on its poll; this waits a bounded moment for it.
    ~AvahiProvider() override {
        std::lock_guard lock(mutex_);
        for (const auto& retired : retired_) {
            for (int i = 0; i < 200 && !retired.finished->load(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        retired_.clear();
    }

    std::expected<std::unique_ptr<MdnsResponder>, std::string> make_responder() override {
        free_finished();
        avahi_handles::ThreadedPoll poll(avahi_threaded_poll_new());
        if (!poll) {
            return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_NO_MEMORY)));
        }
        return std::make_unique<AvahiResponder>(*this, options_, std::move(poll));
    }

    void retire(avahi_handles::ThreadedPoll poll, std::shared_ptr<std::atomic<bool>> finished) {
        std::lock_guard lock(mutex_);
        retired_.push_back(Retired{std::move(poll), std::move(finished)});
    }

  private:
    // Polls whose loop has ended are joined at once; others wait for a later call.
    void free_finished() {
        std::lock_guard lock(mutex_);
        std::erase_if(retired_, [](const Retired& retired) { return retired.finished->load(); });
    }

    const MdnsOptions options_;
    std::mutex mutex_;  // guards retired_
    std::vector<Retired> retired_;
};

std::expected<void, std::string> AvahiResponder::announce(const MdnsService& service) {
    const std::string host = without_local_suffix(service.host_name);
    if (avahi_is_valid_service_name(service.instance_name.c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_SERVICE_NAME)));
    }
    if (avahi_is_valid_service_type_strict(without_local_suffix(service.type).c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_SERVICE_TYPE)));
    }
    if (avahi_is_valid_host_name(host.c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_HOST_NAME)));
    }
    if (!poll_ || registration_) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_BAD_STATE)));
    }
    auto registration = std::make_unique<Registration>(Registration{service, service.instance_name, {}, {}});
    registration->service.type = without_local_suffix(service.type);

    avahi_handles::ServerConfig config;
    const avahi_handles::Text default_host(config->host_name);
    config->host_name = avahi_strdup(host.c_str());
    config->use_ipv4 = 1;
    config->use_ipv6 = 1;
    config->publish_addresses = 1;
    config->publish_hinfo = 0;
    config->publish_workstation = 0;
    config->publish_domain = 0;
    config->enable_wide_area = 0;
    config->disallow_other_stacks = 0;  // share port 5353 with a desktop's own responder
    config->allow_interfaces = string_list(options_.allow_interfaces);
    config->deny_interfaces = string_list(options_.deny_interfaces);

    // The server is made before the poll's thread starts: a watch added while that thread sits in poll()
    // has no slot in the descriptor set it is about to dispatch, and Avahi aborts on it.
    int error = 0;
    registration->server.reset(avahi_server_new(avahi_threaded_poll_get(poll_.get()), config.get(),
                                                server_changed, registration.get(), &error));
    if (!registration->server) {
        return std::unexpected(std::string(avahi_strerror(error)));
    }
    registration_ = std::move(registration);
    if (avahi_threaded_poll_start(poll_.get()) < 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_FAILURE)));
    }
    started_ = true;
    return {};
}

void AvahiResponder::shut_down() {
    if (!poll_) {
        return;
    }
    if (!started_) {
        // No thread runs the poll: free what was made here and now, the server before its poll.
        registration_.reset();
        poll_.reset();
        return;
    }
    auto work = std::make_unique<Teardown>(Teardown{poll_.get(), std::move(registration_), finished_});
    AvahiThreadedPoll* poll = poll_.get();
    avahi_threaded_poll_lock(poll);
    timeval now{};
    avahi_elapse_time(&now, 0, 0);
    avahi_threaded_poll_get(poll)->timeout_new(avahi_threaded_poll_get(poll), &now, teardown, work.release());
    avahi_threaded_poll_unlock(poll);
    provider_.retire(std::move(poll_), finished_);
}

}  // namespace

std::unique_ptr<MdnsProvider> system_mdns(MdnsOptions options,
                                          std::function<void(std::string_view)> log_error) {
    return std::make_unique<AvahiProvider>(std::move(options), std::move(log_error));
}

}  // namespace platform
