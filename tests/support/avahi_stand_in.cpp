/*
 * Plays the daemon over one sd-bus connection: a filter sees each method call first, records its
 * member and then replies or keeps quiet according to the mode. The test's thread connects,
 * installs the filter and takes the name; from then until the join only the serving thread uses
 * the bus. The two threads share the list of calls, under a mutex with a condition variable for
 * waiters, and an atomic stop flag paired with an eventfd that interrupts poll.
 */
#include "support/avahi_stand_in.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/fd.h"
#include "platform/linux/sd_bus_connect.h"
#include "platform/linux/sd_bus_handles.h"

namespace test_support {

namespace {

namespace h = platform::sd_bus_handles;

constexpr const char* kName = "org.freedesktop.Avahi";
// libavahi-client refuses a daemon of another API version (0.6's 0x0201, which avahi 0.8 keeps).
constexpr std::uint32_t kApiVersion = 0x0201;
// AVAHI_SERVER_RUNNING, and AVAHI_ENTRY_GROUP_ESTABLISHED for a group: both 2.
constexpr std::int32_t kRunning = 2;

}  // namespace

class AvahiStandIn::Impl {
  public:
    Impl(const std::string& address, Mode mode)
        : mode_(mode), bus_(h::connect_client(address)), wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    // The flag is set before the eventfd is written, so the woken loop sees it on its next test.
    // After a failed start there is no thread to join.
    ~Impl() {
        stopping_ = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(wake_.get(), &one, sizeof one);
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    bool start() {
        if (!bus_ || !wake_.open()) {
            return false;
        }
        sd_bus_slot* slot = nullptr;
        if (sd_bus_add_filter(bus_.get(), &slot, on_message, this) < 0) {
            return false;
        }
        // The slot keeps the filter installed, so it is held as long as the connection; declared
        // after bus_, it is released first.
        filter_.reset(slot);
        // With flags 0 the request neither queues nor replaces an owner, so a name already taken
        // makes start fail.
        if (sd_bus_request_name(bus_.get(), kName, 0) < 0) {
            return false;
        }
        // The thread starts last because an sd-bus connection must not be used by two threads at
        // once.
        thread_ = std::thread([this] { serve(); });
        return true;
    }

    std::vector<std::string> calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

    // Calls recorded before the wait count too, so an earlier match returns at once; false means
    // the bound ran out.
    bool wait_for_call(std::string_view member, std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return called_.wait_for(lock, bound,
                                [&] { return std::ranges::find(calls_, member) != calls_.end(); });
    }

    // Counts from the start of serving, not of the wait: with 3 calls recorded, a count of 5 waits
    // for two more.
    bool wait_for_calls(std::size_t count, std::chrono::milliseconds bound) const {
        std::unique_lock lock(mutex_);
        return called_.wait_for(lock, bound, [&] { return calls_.size() >= count; });
    }

  private:
    void serve() {
        while (!stopping_) {
            // Drains what sd-bus has already read into its own queue, since poll on the socket
            // would not report those messages. An error also ends this inner loop.
            while (sd_bus_process(bus_.get(), nullptr) > 0) {
            }
            pollfd fds[2] = {
                {sd_bus_get_fd(bus_.get()), static_cast<short>(sd_bus_get_events(bus_.get())), 0},
                {wake_.get(), POLLIN, 0}};
            ::poll(fds, 2, 100);
        }
    }

    // Every method call comes here first; a handled one gets no automatic error reply, so the silent
    // stand-in answers nothing at all.
    static int on_message(sd_bus_message* m, void* userdata, sd_bus_error* /*error*/) {
        auto& self = *static_cast<Impl*>(userdata);
        // Signals and replies are left to sd-bus's normal handling and are not recorded.
        if (sd_bus_message_is_method_call(m, nullptr, nullptr) <= 0) {
            return 0;
        }
        const std::string member = sd_bus_message_get_member(m);
        {
            // Recorded before any reply goes out, so a client that has its answer can rely on the
            // call being in the list.
            std::lock_guard lock(self.mutex_);
            self.calls_.push_back(member);
        }
        self.called_.notify_all();
        if (self.mode_ == Mode::silent) {
            return 1;
        }
        // A reply that cannot be sent leaves the caller waiting, as a silent daemon does.
        (void)self.answer(m, member);
        return 1;
    }

    // Chooses by member alone, not by object path or interface, so GetState gives 2 for the server
    // and for a group alike.
    int answer(sd_bus_message* m, const std::string& member) {
        if (member == "GetAPIVersion") {
            return sd_bus_reply_method_return(m, "u", kApiVersion);
        }
        if (member == "GetState") {
            return sd_bus_reply_method_return(m, "i", kRunning);
        }
        if (member == "GetVersionString") {
            return sd_bus_reply_method_return(m, "s", "avahi 0.8");
        }
        if (member == "GetHostName") {
            return sd_bus_reply_method_return(m, "s", "stand-in");
        }
        if (member == "GetHostNameFqdn") {
            return sd_bus_reply_method_return(m, "s", "stand-in.local");
        }
        if (member == "GetDomainName") {
            return sd_bus_reply_method_return(m, "s", "local");
        }
        if (member == "EntryGroupNew") {
            // Incremented before use: the first group is /Client1/EntryGroup1, the second
            // /Client1/EntryGroup2, whichever client asks.
            const std::string path = "/Client1/EntryGroup" + std::to_string(++groups_);
            return sd_bus_reply_method_return(m, "o", path.c_str());
        }
        // AddService, Commit, Reset, Free and the rest return nothing.
        return sd_bus_reply_method_return(m, "");
    }

    const Mode mode_;
    h::Bus bus_;
    h::Slot filter_;
    const platform::Fd wake_;
    std::atomic<bool> stopping_{false};
    int groups_ = 0;            // the serving thread's
    mutable std::mutex mutex_;  // guards calls_
    mutable std::condition_variable called_;
    std::vector<std::string> calls_;
    std::thread thread_;  // last: joined before the rest goes
};

AvahiStandIn::AvahiStandIn(const std::string& bus_address, Mode mode)
    : impl_(std::make_unique<Impl>(bus_address, mode)) {
    EXPECT_TRUE(impl_->start()) << "the avahi stand-in could not take its name on " << bus_address;
}

// Defaulted here because unique_ptr needs the complete Impl to delete it.
AvahiStandIn::~AvahiStandIn() = default;

std::vector<std::string> AvahiStandIn::calls() const {
    return impl_->calls();
}

bool AvahiStandIn::wait_for_call(std::string_view member, std::chrono::milliseconds bound) const {
    return impl_->wait_for_call(member, bound);
}

bool AvahiStandIn::wait_for_calls(std::size_t count, std::chrono::milliseconds bound) const {
    return impl_->wait_for_calls(count, bound);
}

}  // namespace test_support
