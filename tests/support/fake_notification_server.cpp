/*
 * Stands in for the desktop's notification service so that a test can see what a client sent and
 * play the user's part. Impl owns one bus connection, which a serving thread polls and processes;
 * its handlers record calls, and the public methods read those records or emit signals from the
 * test's thread. bus_mutex_ guards the connection and data_mutex_ the records. Serving starts in
 * the constructor and ends with leave(), after which the records can still be read but emits do
 * nothing.
 */
#include "support/fake_notification_server.h"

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

namespace {

namespace h = platform::sd_bus_handles;

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kObjectPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// The text-valued hints of a Notify call; others are skipped.
int read_hints(sd_bus_message* m, std::map<std::string, std::string>& hints) {
    // The return codes drive the loop: entering an entry gives 0 once the array is used up and a
    // negative errno on a bad message, and both end it.
    int r = sd_bus_message_enter_container(m, 'a', "{sv}");
    while (r >= 0 && (r = sd_bus_message_enter_container(m, 'e', "sv")) > 0) {
        const char* key = nullptr;
        char type = 0;
        const char* contents = nullptr;
        r = sd_bus_message_read(m, "s", &key);
        if (r >= 0) {
            // A variant's contents are its inner signature, so a text hint shows as "s" here
            // before its value is read.
            r = sd_bus_message_peek_type(m, &type, &contents);
        }
        if (r >= 0 && contents != nullptr && std::string_view(contents) == "s") {
            const char* value = nullptr;
            r = sd_bus_message_read(m, "v", "s", &value);
            if (r >= 0) {
                hints[key] = value;
            }
        } else if (r >= 0) {
            // The value has to be consumed even when unwanted: leaving the entry with unread data
            // in it would fail.
            r = sd_bus_message_skip(m, "v");
        }
        if (r >= 0) {
            r = sd_bus_message_exit_container(m);
        }
    }
    // Leaving the array puts the read position on the timeout that on_notify reads next.
    return r < 0 ? r : sd_bus_message_exit_container(m);
}

}  // namespace

class FakeNotificationServer::Impl {
  public:
    Impl(bool body_markup, Answers answers, std::optional<std::string> address)
        : body_markup_(body_markup),
          answers_(answers),
          bus_(h::connect_client(address)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // The thread has to be joined before the descriptor is closed, since serve() polls it.
    ~Impl() {
        leave();
        ::close(wake_);
    }

    bool start() {
        if (!bus_ || wake_ < 0) {
            return false;
        }
        sd_bus_slot* slot = nullptr;
        // The object is registered before the name is requested, so a client that finds the name
        // also finds its methods.
        if (sd_bus_add_object_vtable(bus_.get(), &slot, kObjectPath, kInterface, kVtable, this) < 0) {
            return false;
        }
        slot_.reset(slot);
        if (sd_bus_request_name(bus_.get(), kService, 0) < 0) {
            return false;
        }
        // The thread comes last: until here the bus has one user, which is why start() takes no
        // lock.
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    // Can be called twice, by a test and then by the destructor: the second call finds no thread
    // to join and empty handles.
    void leave() {
        stopping_ = true;
        wake();
        if (thread_.joinable()) {
            // Joined before taking bus_mutex_, which serve() needs to finish its round; the other
            // way round would deadlock.
            thread_.join();
        }
        std::lock_guard lock(bus_mutex_);
        slot_.reset();
        bus_.reset();
    }

    void emit(const char* member, const char* signature, std::uint32_t id, const std::string& key,
              std::uint32_t reason) {
        {
            std::lock_guard lock(bus_mutex_);
            if (!bus_) {
                return;
            }
            // The variadic call reads its arguments by the signature, so a string and an integer
            // need separate calls.
            if (std::string_view(signature) == "us") {
                sd_bus_emit_signal(bus_.get(), kObjectPath, kInterface, member, signature, id, key.c_str());
            } else {
                sd_bus_emit_signal(bus_.get(), kObjectPath, kInterface, member, signature, id, reason);
            }
            sd_bus_flush(bus_.get());
        }
        wake();
    }

    std::vector<NotifyCall> calls() const {
        std::lock_guard lock(data_mutex_);
        return calls_;
    }

    bool wait_for_calls(std::size_t count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(data_mutex_);
        return arrived_.wait_for(lock, bound, [&] { return calls_.size() >= count; });
    }

    bool wait_for_capability_queries(std::size_t count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(data_mutex_);
        return arrived_.wait_for(lock, bound, [&] { return capability_queries_ >= count; });
    }

  private:
    void wake() const {
        // An eventfd takes 8-byte values and adds them up: three wakes before one read leave a 3,
        // which that single read clears.
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_, &one, sizeof one);
    }

    // Processes what came in under the bus lock, then sleeps on the bus and the wake-up descriptor.
    void serve() {
        while (!stopping_) {
            pollfd fds[2] = {{-1, 0, 0}, {wake_, POLLIN, 0}};
            {
                std::lock_guard lock(bus_mutex_);
                while (sd_bus_process(bus_.get(), nullptr) > 0) {
                }
                // What to wait for depends on the connection's state, so it is asked anew each
                // round, under the lock; poll() then runs without it to let emit() in.
                fds[0].fd = sd_bus_get_fd(bus_.get());
                fds[0].events = static_cast<short>(sd_bus_get_events(bus_.get()));
            }
            ::poll(fds, 2, 100);
            std::uint64_t drained = 0;
            [[maybe_unused]] const auto n = ::read(wake_, &drained, sizeof drained);
        }
    }

    // Runs on the serving thread inside sd_bus_process(), with bus_mutex_ held, so it must not
    // call emit() or leave(). The reads follow the argument order of the signature in kVtable.
    static int on_notify(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
        auto& self = *static_cast<Impl*>(userdata);
        NotifyCall call;
        const char *app = nullptr, *icon = nullptr, *summary = nullptr, *body = nullptr;
        char** actions = nullptr;
        int r = sd_bus_message_read(m, "susss", &app, &call.replaces_id, &icon, &summary, &body);
        if (r >= 0) {
            call.app_name = app;
            call.app_icon = icon;
            call.summary = summary;
            call.body = body;
            r = sd_bus_message_read_strv(m, &actions);
        }
        for (char** it = actions; it != nullptr && *it != nullptr; ++it) {
            call.actions.emplace_back(*it);
            free(*it);  // sd-bus hands out malloc'd strings
        }
        free(static_cast<void*>(actions));
        if (r >= 0) {
            r = read_hints(m, call.hints);
        }
        if (r >= 0) {
            r = sd_bus_message_read(m, "i", &call.expire_timeout);
        }
        // A negative result makes sd-bus answer the caller with an error; the call is not
        // recorded.
        if (r < 0) {
            return r;
        }
        {
            std::lock_guard lock(self.data_mutex_);
            // The first call gets id 1, the next 2, also when no answer is sent.
            call.id = ++self.last_id_;
            self.calls_.push_back(call);
        }
        // A test woken here may emit at once, but emit() waits for bus_mutex_, so its signal
        // follows the reply below.
        self.arrived_.notify_all();
        if (self.answers_ != Answers::all) {
            return 1;  // handled, and never answered
        }
        return sd_bus_reply_method_return(m, "u", call.id);
    }

    static int on_capabilities(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
        auto& self = *static_cast<Impl*>(userdata);
        {
            std::lock_guard lock(self.data_mutex_);
            ++self.capability_queries_;
        }
        self.arrived_.notify_all();
        if (self.answers_ == Answers::none) {
            return 1;
        }
        if (self.body_markup_) {
            return sd_bus_reply_method_return(m, "as", 3, "body", "actions", "body-markup");
        }
        return sd_bus_reply_method_return(m, "as", 2, "body", "actions");
    }

    static int on_information(sd_bus_message* m, void* /*userdata*/, sd_bus_error* /*error*/) {
        return sd_bus_reply_method_return(m, "ssss", "fake", "tests", "1.0", "1.2");
    }

    // sd-bus keeps a pointer to this table, so it must outlive slot_. Arguments that do not fit a
    // method's signature are refused before its handler runs.
    static constexpr sd_bus_vtable kVtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", on_notify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetCapabilities", "", "as", on_capabilities, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_METHOD("GetServerInformation", "", "ssss", on_information, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_SIGNAL("ActionInvoked", "us", 0),
        SD_BUS_SIGNAL("NotificationClosed", "uu", 0),
        SD_BUS_VTABLE_END,
    };

    const bool body_markup_;
    const Answers answers_;
    // Guards bus_ and slot_: the serving thread and the test's emits share the connection.
    std::mutex bus_mutex_;
    h::Bus bus_;
    h::Slot slot_;
    const int wake_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;
    // Guards calls_, capability_queries_ and last_id_ (taken inside callbacks, under bus_mutex_: lock order
    // bus, then data).
    mutable std::mutex data_mutex_;
    // Both waits share this variable, so handlers use notify_all: notify_one could wake a waiter
    // whose count has not changed.
    mutable std::condition_variable arrived_;
    std::vector<NotifyCall> calls_;
    std::size_t capability_queries_ = 0;
    std::uint32_t last_id_ = 0;
};

FakeNotificationServer::FakeNotificationServer(bool body_markup, std::optional<std::string> bus_address)
    : impl_(std::make_unique<Impl>(body_markup, Answers::all, std::move(bus_address))) {
    EXPECT_TRUE(impl_->start()) << "the fake notification server could not take its name";
}

FakeNotificationServer::FakeNotificationServer(bool body_markup, Answers answers,
                                               std::optional<std::string> bus_address)
    : impl_(std::make_unique<Impl>(body_markup, answers, std::move(bus_address))) {
    EXPECT_TRUE(impl_->start()) << "the fake notification server could not take its name";
}

FakeNotificationServer::~FakeNotificationServer() = default;

std::vector<NotifyCall> FakeNotificationServer::calls() const {
    return impl_->calls();
}

bool FakeNotificationServer::wait_for_calls(std::size_t count, std::chrono::milliseconds bound) const {
    return impl_->wait_for_calls(count, bound);
}

bool FakeNotificationServer::wait_for_capability_queries(std::size_t count,
                                                         std::chrono::milliseconds bound) const {
    return impl_->wait_for_capability_queries(count, bound);
}

void FakeNotificationServer::emit_action(std::uint32_t id, const std::string& key) {
    impl_->emit("ActionInvoked", "us", id, key, 0);
}

void FakeNotificationServer::emit_closed(std::uint32_t id, std::uint32_t reason) {
    impl_->emit("NotificationClosed", "uu", id, {}, reason);
}

void FakeNotificationServer::leave() {
    impl_->leave();
}

void spoof_action_invoked(std::uint32_t id, const std::string& key, std::optional<std::string> bus_address) {
    const auto bus = h::connect_client(bus_address);
    ASSERT_TRUE(bus) << "no bus for the spoofing client";
    EXPECT_GE(sd_bus_emit_signal(bus.get(), kObjectPath, kInterface, "ActionInvoked", "us", id, key.c_str()),
              0);
    // Writes out what is queued before the connection goes away at the end of the scope.
    sd_bus_flush(bus.get());
}

}  // namespace test_support
