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

// What the poll thread owns for one responder. Freed on that thread by teardown().
struct Registration {
    MdnsService service;
    std::string service_name;  // the instance name in use, renamed on a collision
    AvahiServer* server = nullptr;
    AvahiSEntryGroup* group = nullptr;
};

void add_service(AvahiServer* server, Registration& r);

void group_changed(AvahiServer* server, AvahiSEntryGroup* group, AvahiEntryGroupState state, void* data) {
    auto& r = *static_cast<Registration*>(data);
    if (state != AVAHI_ENTRY_GROUP_COLLISION) {
        return;
    }
    // Someone else announces this instance name: take Avahi's next alternative and register again.
    char* other = avahi_alternative_service_name(r.service_name.c_str());
    r.service_name = other;
    avahi_free(other);
    avahi_s_entry_group_reset(group);
    add_service(server, r);
}

void add_service(AvahiServer* server, Registration& r) {
    if (r.group == nullptr) {
        r.group = avahi_s_entry_group_new(server, group_changed, &r);
        if (r.group == nullptr) {
            route_log(AVAHI_LOG_ERROR, avahi_strerror(avahi_server_errno(server)));
            return;
        }
    }
    AvahiStringList* txt = nullptr;
    for (const auto& [key, value] : r.service.txt) {
        txt = avahi_string_list_add_pair(txt, key.c_str(), value.c_str());
    }
    // No host: the SRV record names the server's own host name, which follows host-name collisions.
    int error = avahi_server_add_service_strlst(
        server, r.group, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, static_cast<AvahiPublishFlags>(0),
        r.service_name.c_str(), r.service.type.c_str(), nullptr, nullptr, r.service.port, txt);
    avahi_string_list_free(txt);
    if (error == 0) {
        error = avahi_s_entry_group_commit(r.group);
    }
    if (error != 0) {
        route_log(AVAHI_LOG_ERROR, avahi_strerror(error));
    }
}

void server_changed(AvahiServer* server, AvahiServerState state, void* data) {
    auto& r = *static_cast<Registration*>(data);
    switch (state) {
        case AVAHI_SERVER_RUNNING:
            if (r.group == nullptr || avahi_s_entry_group_is_empty(r.group)) {
                add_service(server, r);
            }
            break;
        case AVAHI_SERVER_COLLISION: {
            // Another machine holds the host name: take the next alternative; the records follow it.
            char* other = avahi_alternative_host_name(avahi_server_get_host_name(server));
            if (r.group != nullptr) {
                avahi_s_entry_group_reset(r.group);
            }
            if (const int error = avahi_server_set_host_name(server, other); error != 0) {
                route_log(AVAHI_LOG_ERROR, avahi_strerror(error));
            }
            avahi_free(other);
            break;
        }
        case AVAHI_SERVER_REGISTERING:
            if (r.group != nullptr) {
                avahi_s_entry_group_reset(r.group);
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
    AvahiThreadedPoll* poll;
    Registration* registration;  // null when nothing was registered
    std::shared_ptr<std::atomic<bool>> finished;
};
void teardown(AvahiTimeout* timeout, void* data) {
    auto* t = static_cast<Teardown*>(data);
    avahi_threaded_poll_get(t->poll)->timeout_free(timeout);
    if (t->registration != nullptr) {
        if (t->registration->group != nullptr) {
            avahi_s_entry_group_free(t->registration->group);
        }
        if (t->registration->server != nullptr) {
            avahi_server_free(t->registration->server);
        }
        delete t->registration;
    }
    t->finished->store(true);
    avahi_threaded_poll_quit(t->poll);
    delete t;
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

AvahiStringList* string_list(const std::vector<std::string>& items) {
    AvahiStringList* list = nullptr;
    for (const auto& item : items) {
        list = avahi_string_list_add(list, item.c_str());
    }
    return list;
}

struct Retired {
    AvahiThreadedPoll* poll;
    std::shared_ptr<std::atomic<bool>> finished;
};

class AvahiProvider;

class AvahiResponder final : public MdnsResponder {
  public:
    AvahiResponder(AvahiProvider& provider, const MdnsOptions& options, AvahiThreadedPoll* poll)
        : provider_(provider), options_(options), poll_(poll) {}
    ~AvahiResponder() override { shut_down(); }

    std::expected<void, std::string> announce(const MdnsService& service) override;
    void shut_down() override;

  private:
    AvahiProvider& provider_;
    const MdnsOptions options_;
    AvahiThreadedPoll* poll_;  // null once shut down
    Registration* registration_ = nullptr;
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
            avahi_threaded_poll_free(retired.poll);
        }
    }

    std::expected<std::unique_ptr<MdnsResponder>, std::string> make_responder() override {
        free_finished();
        AvahiThreadedPoll* poll = avahi_threaded_poll_new();
        if (poll == nullptr) {
            return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_NO_MEMORY)));
        }
        return std::make_unique<AvahiResponder>(*this, options_, poll);
    }

    void retire(AvahiThreadedPoll* poll, std::shared_ptr<std::atomic<bool>> finished) {
        std::lock_guard lock(mutex_);
        retired_.push_back(Retired{poll, std::move(finished)});
    }

  private:
    // Polls whose loop has ended are joined at once; others wait for a later call.
    void free_finished() {
        std::lock_guard lock(mutex_);
        std::erase_if(retired_, [](const Retired& retired) {
            if (!retired.finished->load()) {
                return false;
            }
            avahi_threaded_poll_free(retired.poll);
            return true;
        });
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
    if (poll_ == nullptr || registration_ != nullptr) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_BAD_STATE)));
    }
    auto* registration = new Registration{service, service.instance_name, nullptr, nullptr};
    registration->service.type = without_local_suffix(service.type);

    AvahiServerConfig config;
    avahi_server_config_init(&config);
    avahi_free(config.host_name);
    config.host_name = avahi_strdup(host.c_str());
    config.use_ipv4 = 1;
    config.use_ipv6 = 1;
    config.publish_addresses = 1;
    config.publish_hinfo = 0;
    config.publish_workstation = 0;
    config.publish_domain = 0;
    config.enable_wide_area = 0;
    config.disallow_other_stacks = 0;  // share port 5353 with a desktop's own responder
    config.allow_interfaces = string_list(options_.allow_interfaces);
    config.deny_interfaces = string_list(options_.deny_interfaces);

    // The server is made before the poll's thread starts: a watch added while that thread sits in poll()
    // has no slot in the descriptor set it is about to dispatch, and Avahi aborts on it.
    int error = 0;
    registration->server =
        avahi_server_new(avahi_threaded_poll_get(poll_), &config, server_changed, registration, &error);
    avahi_server_config_free(&config);
    if (registration->server == nullptr) {
        delete registration;
        return std::unexpected(std::string(avahi_strerror(error)));
    }
    registration_ = registration;
    if (avahi_threaded_poll_start(poll_) < 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_FAILURE)));
    }
    started_ = true;
    return {};
}

void AvahiResponder::shut_down() {
    if (poll_ == nullptr) {
        return;
    }
    if (!started_) {
        // No thread runs the poll: free what was made here and now.
        if (registration_ != nullptr) {
            avahi_server_free(registration_->server);
            delete registration_;
        }
        avahi_threaded_poll_free(poll_);
        poll_ = nullptr;
        registration_ = nullptr;
        return;
    }
    auto* work = new Teardown{poll_, registration_, finished_};
    avahi_threaded_poll_lock(poll_);
    timeval now{};
    avahi_elapse_time(&now, 0, 0);
    avahi_threaded_poll_get(poll_)->timeout_new(avahi_threaded_poll_get(poll_), &now, teardown, work);
    avahi_threaded_poll_unlock(poll_);
    provider_.retire(poll_, finished_);
    poll_ = nullptr;
    registration_ = nullptr;
}

}  // namespace

std::unique_ptr<MdnsProvider> system_mdns(MdnsOptions options,
                                          std::function<void(std::string_view)> log_error) {
    return std::make_unique<AvahiProvider>(std::move(options), std::move(log_error));
}

}  // namespace platform
