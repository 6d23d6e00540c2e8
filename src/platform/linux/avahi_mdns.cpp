// The mDNS announcement on Linux: the desktop's avahi-daemon publishes the service for us over D-Bus
// (libavahi-client), under the daemon's own host name, so the daemon keeps sole charge of the machine's
// host records and nothing of ours binds port 5353. The client lives on its own threaded poll, and every
// call that reaches the daemon is made on that thread: libdbus waits up to 25 s for a daemon that does not
// answer, with the poll's lock held, so nothing outside that thread ever takes the lock once it runs. The
// owner reaches the thread only through a Sink of its own lock and a wake-up descriptor, and a thread that
// the daemon still holds when the provider goes is left to the process's end with everything it uses.

#include <atomic>
#include <chrono>
#include <cstdint>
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
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/blocking.h"
#include "platform/fd.h"
#include "platform/linux/avahi_handles.h"
#include "platform/linux/avahi_publication.h"
#include "platform/linux/network_links.h"
#include "platform/mdns.h"
#include "platform/net_interfaces.h"

namespace platform {

namespace {

using namespace std::chrono_literals;
using LogError = std::function<void(std::string_view)>;

// How long the provider's end waits, for all its responders together, for their threads to withdraw the
// service and end. A daemon that answers takes milliseconds; one that does not holds its thread up to
// libdbus's 25 s per call, and that thread is left to the process's end.
constexpr std::chrono::milliseconds kEndWait = 500ms;

// What the poll's thread tells the responder's owner, until shut_down() takes it away; shared by the
// responder and its registration, so either may go first.
class Sink {
  public:
    Sink(LogError log, MdnsOutcome outcome) : log_(std::move(log)), outcome_(std::move(outcome)) {}

    // The daemon refused or dropped the record, or could not be reached: the error log, and the owner,
    // who shows it.
    void refused(int error) {
        const std::string text = avahi_strerror(error);
        std::lock_guard lock(mutex_);
        if (log_) {
            log_(text);
        }
        if (outcome_) {
            outcome_(text);
        }
    }
    void published() {
        std::lock_guard lock(mutex_);
        if (outcome_) {
            outcome_(std::nullopt);
        }
    }
    // Waits only for a call in progress, never for the poll's thread.
    void close() {
        std::lock_guard lock(mutex_);
        log_ = nullptr;
        outcome_ = nullptr;
        closed_ = true;
    }
    [[nodiscard]] bool closed() const {
        std::lock_guard lock(mutex_);
        return closed_;
    }

  private:
    mutable std::mutex mutex_;  // guards every member; held while log_ or outcome_ runs
    LogError log_;
    MdnsOutcome outcome_;
    bool closed_ = false;
};

// What the poll thread owns for one responder, made by announce(). Once the thread runs, only that thread
// touches it, and the teardown frees it there; the groups go before their client, the watches before their
// descriptors.
struct Registration {
    Registration(const MdnsService& service, AvahiThreadedPoll* threaded_poll, std::shared_ptr<Sink> told,
                 std::shared_ptr<std::atomic<bool>> ended)
        : poll(threaded_poll),
          sink(std::move(told)),
          finished(std::move(ended)),
          publication(service, {[this](int error) { sink->refused(error); }, [this] { sink->published(); }}) {
    }
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() = default;

    AvahiThreadedPoll* poll = nullptr;
    const std::shared_ptr<Sink> sink;
    // Set on the poll's thread once the registration is freed and the loop told to end.
    const std::shared_ptr<std::atomic<bool>> finished;
    // The client's creation, due first thing on the thread; null once it ran.
    AvahiTimeout* connecting = nullptr;
    avahi_handles::Client client;
    AvahiPublication publication;
    Fd links;
    avahi_handles::Watch links_watch;
    // Readable once shut_down() asks for the teardown.
    Fd wake;
    avahi_handles::Watch wake_watch;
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
// registered again. Not once the owner has shut the responder down: the teardown is due.
void reconnect(Registration& r) {
    r.publication.release_groups();
    r.client.reset();
    if (r.sink->closed()) {
        return;
    }
    int error = 0;
    blocking::check("synchronous D-Bus call (avahi client)");
    r.client.reset(
        avahi_client_new(avahi_threaded_poll_get(r.poll), AVAHI_CLIENT_NO_FAIL, client_changed, &r, &error));
    if (!r.client) {
        r.sink->refused(error);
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
                r.sink->refused(avahi_client_errno(client));
            }
            break;
    }
}

// First thing on the poll's thread: the client, whose first state change (the service added when the
// daemon runs) happens within. No daemon on the bus, or one that does not answer within libdbus's limit:
// no announcement, with the client's text; the server goes on without one.
void connect(AvahiTimeout* timeout, void* data) {
    auto& r = *static_cast<Registration*>(data);
    const AvahiPoll* api = avahi_threaded_poll_get(r.poll);
    api->timeout_free(timeout);
    r.connecting = nullptr;
    if (r.sink->closed()) {
        return;
    }
    int error = 0;
    blocking::check("synchronous D-Bus call (avahi client)");
    r.client.reset(avahi_client_new(api, static_cast<AvahiClientFlags>(0), client_changed, &r, &error));
    if (!r.client) {
        r.sink->refused(error);
    }
}

// shut_down() asked: withdraw the service, free, and end the loop.
void teardown(AvahiWatch* /*watch*/, int fd, AvahiWatchEvent /*event*/, void* data) {
    std::uint64_t count = 0;
    [[maybe_unused]] const auto drained = ::read(fd, &count, sizeof count);
    std::unique_ptr<Registration> r(static_cast<Registration*>(data));
    if (r->connecting != nullptr) {
        avahi_threaded_poll_get(r->poll)->timeout_free(r->connecting);
    }
    AvahiThreadedPoll* poll = r->poll;
    const auto finished = r->finished;
    r.reset();
    finished->store(true);
    avahi_threaded_poll_quit(poll);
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

// The teardown's watch and the client's creation, due on the thread once it starts; false when the
// descriptor or either could not be made.
bool schedule(Registration& r) {
    r.wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!r.wake.open()) {
        return false;
    }
    const AvahiPoll* api = avahi_threaded_poll_get(r.poll);
    r.wake_watch = avahi_handles::Watch(api->watch_new(api, r.wake.get(), AVAHI_WATCH_IN, teardown, &r),
                                        avahi_handles::WatchFree{api});
    timeval now{};
    avahi_elapse_time(&now, 0, 0);
    r.connecting = api->timeout_new(api, &now, connect, &r);
    return r.wake_watch && r.connecting != nullptr;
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

// A poll whose thread a daemon that does not answer still holds at the provider's end: left, with the
// registration it frees when it gets there, to the process's end, which ends the thread. Freeing the poll
// would join the thread, and freeing what it uses would pull it from under the thread. Kept where the leak
// checker sees it rather than dropped.
void leave_to_the_process_end(avahi_handles::ThreadedPoll poll) {
    static std::mutex mutex;                                          // guards left
    static auto* const left = new std::vector<AvahiThreadedPoll*>();  // never freed, on purpose
    std::lock_guard lock(mutex);
    left->push_back(poll.release());
}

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
    // Made by announce(); the poll's thread owns it once it runs.
    std::unique_ptr<Registration> registration_;
    std::shared_ptr<Sink> sink_;  // set once announced
    int wake_ = -1;               // the registration's; written once the thread runs
    bool started_ = false;        // the poll's thread runs
    std::shared_ptr<std::atomic<bool>> finished_ = std::make_shared<std::atomic<bool>>(false);
};

class AvahiProvider final : public MdnsProvider {
  public:
    explicit AvahiProvider(LogError log_error) : log_(std::move(log_error)) {}
    // Each responder's teardown runs on its thread as soon as the daemon lets it; this waits a bounded
    // moment for them all, and leaves the threads still held to the process's end.
    ~AvahiProvider() override {
        std::lock_guard lock(mutex_);
        const auto deadline = std::chrono::steady_clock::now() + kEndWait;
        for (auto& retired : retired_) {
            while (!retired.finished->load() && std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(5ms);
            }
            if (!retired.finished->load()) {
                leave_to_the_process_end(std::move(retired.poll));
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

// Returns at once: the daemon is reached on the poll's thread, and what it says goes to `outcome`.
std::expected<void, std::string> AvahiResponder::announce(const MdnsService& service, MdnsOutcome outcome) {
    if (avahi_is_valid_service_name(service.instance_name.c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_SERVICE_NAME)));
    }
    if (avahi_is_valid_service_type_strict(without_local_suffix(service.type).c_str()) == 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_INVALID_SERVICE_TYPE)));
    }
    if (!poll_ || registration_ || started_) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_BAD_STATE)));
    }
    MdnsService published = service;
    published.type = without_local_suffix(service.type);
    sink_ = std::make_shared<Sink>(log_, std::move(outcome));
    registration_ = std::make_unique<Registration>(published, poll_.get(), sink_, finished_);
    watch_links(*registration_);
    if (!schedule(*registration_) || avahi_threaded_poll_start(poll_.get()) < 0) {
        return std::unexpected(std::string(avahi_strerror(AVAHI_ERR_FAILURE)));
    }
    started_ = true;
    wake_ = registration_->wake.get();
    (void)registration_.release();  // the thread's now; its teardown frees it
    return {};
}

// Never takes the poll's lock: the thread may be inside a call that the daemon does not answer.
void AvahiResponder::shut_down() {
    if (!poll_) {
        return;
    }
    if (!started_) {
        // No thread runs the poll: free what was made here and now, before the poll.
        registration_.reset();
        poll_.reset();
        return;
    }
    sink_->close();
    const std::uint64_t one = 1;
    // Cannot fail short of a full counter, which would be readable already.
    [[maybe_unused]] const auto written = ::write(wake_, &one, sizeof one);
    provider_.retire(std::move(poll_), finished_);
}

}  // namespace

std::unique_ptr<MdnsProvider> system_mdns(std::function<void(std::string_view)> log_error) {
    return std::make_unique<AvahiProvider>(std::move(log_error));
}

}  // namespace platform
