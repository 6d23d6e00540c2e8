/*
 * Serves two desktop services from sd-bus vtables, each through a helper that owns one connection
 * and one thread. A fake first adds its object and then starts the service, after which sd-bus
 * runs the callbacks on the serving thread with the fake's State as userdata. The watcher's State
 * changes there while the test reads it, so a mutex guards it; the accessibility State is filled
 * before the thread starts and stays constant. Freezing only keeps the thread from reading the
 * bus, so calls pile up until a thaw lets the same thread answer them.
 */
#include "support/desktop_bus_services.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/linux/sd_bus_connect.h"
#include "platform/linux/sd_bus_handles.h"

namespace test_support {

namespace h = platform::sd_bus_handles;

// One connection that owns a name and serves its objects on a thread; frozen, the thread reads nothing.
class BusService {
  public:
    BusService(const std::optional<std::string>& address, bool frozen)
        : bus_(h::connect_client(address)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
          frozen_(frozen) {}

    // The thread is joined before anything it uses goes; then the slots are released ahead of
    // their connection, and the eventfd is closed last.
    ~BusService() {
        stopping_ = true;
        wake();
        if (thread_.joinable()) {
            thread_.join();
        }
        slots_.clear();
        bus_.reset();
        ::close(wake_);
    }
    BusService(const BusService&) = delete;
    BusService& operator=(const BusService&) = delete;

    // Call this before start, while no other thread uses the connection. sd-bus keeps the vtable
    // and userdata pointers, so both must outlive the service. The stored slot keeps the object
    // registered.
    bool add(const char* path, const char* interface, const sd_bus_vtable* vtable, void* userdata) {
        sd_bus_slot* slot = nullptr;
        if (!bus_ || sd_bus_add_object_vtable(bus_.get(), &slot, path, interface, vtable, userdata) < 0) {
            return false;
        }
        slots_.emplace_back(slot);
        return true;
    }

    // The name is requested on the caller's thread before serving begins, which is why even a
    // frozen service owns it. Flags 0 make this fail when another connection has the name.
    bool start(const char* name) {
        if (!bus_ || wake_ < 0 || sd_bus_request_name(bus_.get(), name, 0) < 0) {
            return false;
        }
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    // The flag is cleared before the wake-up, so the woken loop finds it cleared; without the
    // wake-up, the poll could last up to 100 ms more.
    void thaw() {
        frozen_ = false;
        wake();
    }

  private:
    void wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }

    void serve() {
        while (!stopping_) {
            // poll ignores a negative descriptor, so a frozen service waits on the eventfd alone
            // and leaves its socket unread.
            pollfd fds[2] = {{-1, 0, 0}, {wake_, POLLIN, 0}};
            if (!frozen_) {
                while (sd_bus_process(bus_.get(), nullptr) > 0) {
                }
                // Asked again on each round, after processing, because the events sd-bus wants
                // change, for example when output is still unsent.
                fds[0].fd = sd_bus_get_fd(bus_.get());
                fds[0].events = static_cast<short>(sd_bus_get_events(bus_.get()));
            }
            ::poll(fds, 2, 100);
            // An eventfd stays readable until it is read, so without this the loop would spin
            // after a thaw. It is non-blocking, so the read returns at once when poll ended for
            // another reason.
            std::uint64_t drained = 0;
            [[maybe_unused]] const auto n = ::read(wake_, &drained, sizeof drained);
        }
    }

    h::Bus bus_;
    std::vector<h::Slot> slots_;
    int wake_ = -1;
    std::atomic<bool> frozen_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// ---- the StatusNotifierWatcher ----

struct FakeStatusNotifierWatcher::State {
    // Guards items, which the serving thread appends to and the test's thread reads.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    std::vector<std::string> items;
};

namespace {

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// Keeps each registration in order of arrival, duplicates included, so one item that registers
// twice counts as two.
int register_item(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
    auto& state = *static_cast<FakeStatusNotifierWatcher::State*>(userdata);
    const char* item = nullptr;
    // A negative return makes sd-bus send the caller an error reply.
    if (const int r = sd_bus_message_read(m, "s", &item); r < 0) {
        return r;
    }
    {
        std::lock_guard lock(state.mutex);
        // The text belongs to the message, so the list takes its own copy.
        state.items.emplace_back(item);
    }
    state.changed.notify_all();
    return sd_bus_reply_method_return(m, "");
}

// Nothing is recorded, because the property that tells of a host is true from the start.
int register_host(sd_bus_message* m, void* /*userdata*/, sd_bus_error* /*error*/) {
    return sd_bus_reply_method_return(m, "");
}

// Builds the array under the lock so that it shows one moment of the list. The first error stays
// in r, skips the remaining appends and is returned; an empty list gives an empty array.
int registered_items(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                     const char* /*property*/, sd_bus_message* reply, void* userdata,
                     sd_bus_error* /*error*/) {
    auto& state = *static_cast<FakeStatusNotifierWatcher::State*>(userdata);
    std::lock_guard lock(state.mutex);
    int r = sd_bus_message_open_container(reply, 'a', "s");
    for (const auto& item : state.items) {
        if (r >= 0) {
            r = sd_bus_message_append(reply, "s", item.c_str());
        }
    }
    return r < 0 ? r : sd_bus_message_close_container(reply);
}

int constant_true(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* /*property*/,
                  sd_bus_message* reply, void* /*userdata*/, sd_bus_error* /*error*/) {
    return sd_bus_message_append(reply, "b", 1);
}

int protocol_version(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/,
                     const char* /*property*/, sd_bus_message* reply, void* /*userdata*/,
                     sd_bus_error* /*error*/) {
    return sd_bus_message_append(reply, "i", 0);
}

// The unprivileged flag lets a caller in without sd-bus's privilege check. Offset 0 hands the
// getters the userdata pointer unchanged, and they run on every read, so the item list is current.
const sd_bus_vtable kWatcherVtable[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("RegisterStatusNotifierItem", "s", "", register_item, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("RegisterStatusNotifierHost", "s", "", register_host, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_PROPERTY("RegisteredStatusNotifierItems", "as", registered_items, 0, 0),
    SD_BUS_PROPERTY("IsStatusNotifierHostRegistered", "b", constant_true, 0, 0),
    SD_BUS_PROPERTY("ProtocolVersion", "i", protocol_version, 0, 0),
    SD_BUS_SIGNAL("StatusNotifierItemRegistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierItemUnregistered", "s", 0),
    SD_BUS_SIGNAL("StatusNotifierHostRegistered", "", 0),
    SD_BUS_VTABLE_END};

}  // namespace

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(bool frozen, std::optional<std::string> bus_address)
    : state_(std::make_shared<State>()), service_(std::make_unique<BusService>(bus_address, frozen)) {
    // If the object cannot be added, the && leaves the name untaken, so no client finds a watcher
    // without its object.
    EXPECT_TRUE(service_->add("/StatusNotifierWatcher", kWatcher, kWatcherVtable, state_.get()) &&
                service_->start(kWatcher))
        << "cannot serve " << kWatcher;
}

// Members go in reverse order: the service joins its thread first, and only then can the State
// that the callbacks use be freed.
FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() = default;

void FakeStatusNotifierWatcher::thaw() {
    service_->thaw();
}

std::vector<std::string> FakeStatusNotifierWatcher::items() const {
    std::lock_guard lock(state_->mutex);
    return state_->items;
}

// Returns at once when enough items are already there, and false when the bound runs out first.
bool FakeStatusNotifierWatcher::wait_for_items(std::size_t count, std::chrono::milliseconds bound) const {
    std::unique_lock lock(state_->mutex);
    return state_->changed.wait_for(lock, bound, [&] { return state_->items.size() >= count; });
}

// ---- the accessibility service ----

struct FakeAccessibilityBus::State {
    // Needs no lock: both flags are set before the serving thread exists and are only read
    // afterwards.
    bool is_enabled = false;
    bool screen_reader = false;
};

namespace {

// One getter for both properties: with is_enabled true and screen_reader false, IsEnabled reads 1
// and ScreenReaderEnabled 0. Any other name would get the screen reader's value, so a third
// property needs its own case.
int status_flag(sd_bus* /*bus*/, const char* /*path*/, const char* /*interface*/, const char* property,
                sd_bus_message* reply, void* userdata, sd_bus_error* /*error*/) {
    const auto& state = *static_cast<const FakeAccessibilityBus::State*>(userdata);
    const bool value = std::string_view(property) == "IsEnabled" ? state.is_enabled : state.screen_reader;
    return sd_bus_message_append(reply, "b", value ? 1 : 0);
}

const sd_bus_vtable kStatusVtable[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_PROPERTY("IsEnabled", "b", status_flag, 0, 0),
    SD_BUS_PROPERTY("ScreenReaderEnabled", "b", status_flag, 0, 0), SD_BUS_VTABLE_END};

}  // namespace

FakeAccessibilityBus::FakeAccessibilityBus(bool is_enabled, bool screen_reader, bool frozen,
                                           std::optional<std::string> bus_address)
    : state_(std::make_shared<State>(State{is_enabled, screen_reader})),
      service_(std::make_unique<BusService>(bus_address, frozen)) {
    EXPECT_TRUE(service_->add("/org/a11y/bus", "org.a11y.Status", kStatusVtable, state_.get()) &&
                service_->start("org.a11y.Bus"))
        << "cannot serve org.a11y.Bus";
}

// As with the watcher, the service and its thread end before the State goes.
FakeAccessibilityBus::~FakeAccessibilityBus() = default;

}  // namespace test_support
