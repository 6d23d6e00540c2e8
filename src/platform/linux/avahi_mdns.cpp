// The mDNS announcement on Linux: the desktop's avahi-daemon publishes the service for us over D-Bus
// (libavahi-client), under the daemon's own host name, so the daemon keeps sole charge of the machine's
// host records and nothing of ours binds port 5353. The client lives on its own threaded poll; every call
// into it happens before that thread starts or on it.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <avahi-client/client.h>
#include <avahi-client/publish.h>
#include <avahi-common/domain.h>
#include <avahi-common/error.h>
#include <avahi-common/thread-watch.h>
#include <avahi-common/timeval.h>

#include "platform/fd.h"
#include "platform/linux/avahi_handles.h"
#include "platform/linux/avahi_publication.h"
#include "platform/linux/network_links.h"
#include "platform/mdns.h"
#include "platform/net_interfaces.h"

namespace platform {

namespace {

using LogError = std::function<void(std::string_view)>;

// The daemon refused or dropped the record: the error log, and the owner, who shows it.
void report(const LogError& log, const MdnsOutcome& outcome, int error) {
    const std::string text = avahi_strerror(error);
    if (log) {
        log(text);
    }
    if (outcome) {
        outcome(text);
    }
}

// What the poll thread owns for one responder. Freed on that thread by teardown(); the groups go before
// their client, the interface watch before its descriptor.
struct Registration {
    Registration(const MdnsService& service, AvahiThreadedPoll* threaded_poll, const LogError& log_error,
                 MdnsOutcome told)
        : poll(threaded_poll),
          log(&log_error),
          outcome(std::move(told)),
          publication(service, {[this](int error) { report(*log, outcome, error); },
                                [this] {
                                    if (outcome) {
                                        outcome(std::nullopt);
                                    }
                                }}) {}
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() = default;

    AvahiThreadedPoll* poll = nullptr;
    const LogError* log = nullptr;  // the provider's, which outlives every responder
    // Called, like everything here, within announce() before the poll's thread starts or on that thread
    // with the poll's lock held; shut_down() empties it under the same lock, so it is never called after.
    MdnsOutcome outcome;
    avahi_handles::Client client;
    AvahiPublication publication;
    Fd links;
    avahi_handles::Watch links_watch;
};

// An interface or an address came, went or changed. libavahi-client says nothing of interfaces, so the
// kernel's notices are watched on the client's own poll: no thread of ours, and the groups are only ever
// touched on the poll's thread. Only a changed set of announceable interfaces asks the daemon anything, so a
// refusal is not asked again, nor logged again, at every notice that leaves the set as it was.
void links_changed(AvahiWatch* /*watch*/, int /*fd*/, AvahiWatchEvent /*event*/, void* data) {
    auto& r = *static_cast<Registration*>(data);
    network_links::drain(r.links);
    if (!r.client || avahi_client_get_state(r.client.get()) != AVAHI_CLIENT_S_RUNNING) {
        return;  // placed when the daemon runs
    }
    auto interfaces = announceable_interface_indexes();
    if (!r.publication.placed_for(interfaces)) {
        r.publication.place(r.client.get(), std::move(interfaces));
    }
}

void client_changed(AvahiClient* client, AvahiClientState state, void* data);

// The daemon went away (a restart, say): a client that waits for it to come back, when the service is
// registered again.
void reconnect(Registration& r) {
    r.publication.release_groups();
    r.client.reset();
    int error = 0;
    r.client.reset(
        avahi_client_new(avahi_threaded_poll_get(r.poll), AVAHI_CLIENT_NO_FAIL, client_changed, &r, &error));
    if (!r.client) {
        report(*r.log, r.outcome, error);
    }
}

// The client passed in, not r.client: the first state change arrives while avahi_client_new still runs.
void client_changed(AvahiClient* client, AvahiClientState state, void* data) {
    auto& r = *static_cast<Registration*>(data);
    switch (state) {
        case AVAHI_CLIENT_S_RUNNING:
            r.publication.start_over(client, announceable_interface_indexes());
            break;
        case AVAHI_CLIENT_S_COLLISION:
        case AVAHI_CLIENT_S_REGISTERING:
        case AVAHI_CLIENT_CONNECTING:
            // The daemon's host name changes, and the service is added again once the daemon runs; or the
            // daemon went away, and the groups it knew with it.
            r.publication.drop_groups();
            break;
        case AVAHI_CLIENT_FAILURE:
            if (avahi_client_errno(client) == AVAHI_ERR_DISCONNECTED) {
                reconnect(r);
            } else {
                report(*r.log, r.outcome, avahi_client_errno(client));
            }
            break;
    }
}

// On the poll thread: withdraw the service, free, and end the loop.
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

// Follows interfaces that come and go; without a netlink socket the service stays on those of the start.
void watch_links(Registration& r) {
    r.links = network_links::open_watch();
    if (r.links.open()) {
        const AvahiPoll* api = avahi_threaded_poll_get(r.poll);
        r.links_watch =
            avahi_handles::Watch(api->watch_new(api, r.links.get(), AVAHI_WATCH_IN, links_changed, &r),
                                 avahi_handles::WatchFree{api});
    }
}

std::string without_local_suffix(std::string name) {
    for (const std::string_view suffix : {".local.", ".local"}) {
        if (name.ends_with(suffix)) {
            name.resize(name.size() - suffix.size());
            break;
        }
    }
    return name;
}

struct Retired {
    avahi_handles::ThreadedPoll poll;
    std::shared_ptr<std::atomic<bool>> finished;
};

class AvahiProvider;

class AvahiResponder final : public MdnsResponder {
  public:
    AvahiResponder(AvahiProvider& provider, const LogError& log, avahi_handles::ThreadedPoll poll)
        : provider_(provider), log_(log), poll_(std::move(poll)) {}
    ~AvahiResponder() override { shut_down(); }

    std::expected<void, std::string> announce(const MdnsService& service, MdnsOutcome outcome) override;
    void shut_down() override;

  private:
    AvahiProvider& provider_;
    const LogError& log_;
    avahi_handles::ThreadedPoll poll_;  // null once shut down
    // Made by announce(); handed to the poll's thread at shut-down once that thread runs.
    std::unique_ptr<Registration> registration_;
    bool started_ = false;  // the poll's thread runs
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

class AvahiProvider final : public MdnsProvider {
  public:
    explicit AvahiProvider(LogError log_error) : log_(std::move(log_error)) {}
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
        return std::make_unique<AvahiResponder>(*this, log_, std::move(poll));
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

    const LogError log_;
    std::mutex mutex_;  // guards retired_
    std::vector<Retired> retired_;
};

std::expected<void, std::string> AvahiResponder::announce(const MdnsService& service, MdnsOutcome outcome) {
    if (avahi_is_valid_service_name(service.instance_name.c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_SERVICE_NAME)));
    }
    if (avahi_is_valid_service_type_strict(without_local_suffix(service.type).c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_SERVICE_TYPE)));
    }
    if (!poll_ || registration_) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_BAD_STATE)));
    }
    MdnsService published = service;
    published.type = without_local_suffix(service.type);
    auto registration = std::make_unique<Registration>(published, poll_.get(), log_, std::move(outcome));
    watch_links(*registration);

    // The client is made before the poll's thread starts, so that its first state change (the service
    // added when the daemon runs) happens here. No daemon on the bus: no announcement, with the client's
    // text; the server goes on without one.
    int error = 0;
    registration->client.reset(avahi_client_new(avahi_threaded_poll_get(poll_.get()),
                                                static_cast<AvahiClientFlags>(0), client_changed,
                                                registration.get(), &error));
    if (!registration->client) {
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
        // No thread runs the poll: free what was made here and now, the client before its poll.
        registration_.reset();
        poll_.reset();
        return;
    }
    AvahiThreadedPoll* poll = poll_.get();
    avahi_threaded_poll_lock(poll);
    registration_->outcome = nullptr;
    auto work = std::make_unique<Teardown>(Teardown{poll, std::move(registration_), finished_});
    timeval now{};
    avahi_elapse_time(&now, 0, 0);
    avahi_threaded_poll_get(poll)->timeout_new(avahi_threaded_poll_get(poll), &now, teardown, work.release());
    avahi_threaded_poll_unlock(poll);
    provider_.retire(std::move(poll_), finished_);
}

}  // namespace

std::unique_ptr<MdnsProvider> system_mdns(std::function<void(std::string_view)> log_error) {
    return std::make_unique<AvahiProvider>(std::move(log_error));
}

}  // namespace platform
