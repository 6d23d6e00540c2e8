#include "platform/linux/stoppable_bus.h"

#include <array>
#include <cerrno>
#include <ctime>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include "platform/blocking.h"

namespace platform::sd_bus_handles {

namespace {

// Filled by the reply callback inside sd_bus_process.
struct Reply {
    bool arrived = false;
    // Null for an error reply (the peer's, or the one sd-bus makes at the call's timeout).
    Message message;
};

int on_reply(sd_bus_message* message, void* userdata, sd_bus_error* /*error*/) {
    auto& reply = *static_cast<Reply*>(userdata);
    reply.arrived = true;
    if (sd_bus_message_is_method_error(message, nullptr) == 0) {
        reply.message.reset(sd_bus_message_ref(message));
    }
    return 0;
}

// Blocks until the bus has something to process or to write, its next timeout passes, or `wake` is
// written; false when `wake` was written or the wait failed.
bool wait_for_bus(sd_bus* bus, int wake) {
    const int events = sd_bus_get_events(bus);
    std::uint64_t timeout_us = 0;
    if (events < 0 || sd_bus_get_timeout(bus, &timeout_us) < 0) {
        return false;
    }
    std::array<pollfd, 2> fds{pollfd{sd_bus_get_fd(bus), static_cast<short>(events), 0},
                              pollfd{wake, POLLIN, 0}};
    int timeout_ms = -1;
    if (timeout_us != UINT64_MAX) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const auto now_us = static_cast<std::uint64_t>(now.tv_sec) * 1'000'000 +
                            static_cast<std::uint64_t>(now.tv_nsec) / 1'000;
        timeout_ms = timeout_us > now_us ? static_cast<int>((timeout_us - now_us + 999) / 1'000) : 0;
    }
    if (::poll(fds.data(), fds.size(), timeout_ms) < 0) {
        return errno == EINTR;
    }
    return (fds[1].revents & POLLIN) == 0;
}

}  // namespace

StoppableBus::StoppableBus(UnflushedBus bus, std::stop_token stop)
    : wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), stop_(std::move(stop)), bus_(std::move(bus)) {
    if (wake_.open()) {
        // The eventfd stays written once the stop came, so every later wait returns at once.
        on_stop_.emplace(stop_, std::function<void()>([fd = wake_.get()] {
                             const std::uint64_t one = 1;
                             [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
                         }));
    }
}

std::expected<void, BusWait> StoppableBus::until(const std::function<bool()>& done) {
    blocking::check("synchronous D-Bus call");
    for (;;) {
        if (stop_.stop_requested()) {
            return std::unexpected(BusWait::stopped);
        }
        if (done()) {
            return {};
        }
        const int processed = sd_bus_process(bus_.get(), nullptr);
        if (processed < 0) {
            return std::unexpected(BusWait::failed);
        }
        if (processed == 0 && !wait_for_bus(bus_.get(), wake_.get())) {
            return std::unexpected(stop_.stop_requested() ? BusWait::stopped : BusWait::failed);
        }
    }
}

std::expected<Message, BusWait> StoppableBus::call(sd_bus_message* message, std::uint64_t timeout_us) {
    Reply reply;
    sd_bus_slot* raw = nullptr;
    if (sd_bus_call_async(bus_.get(), &raw, message, on_reply, &reply, timeout_us) < 0) {
        return std::unexpected(BusWait::failed);
    }
    // Goes before `reply`: dropping the slot of a call still pending cancels its callback.
    const Slot slot(raw);
    if (auto waited = until([&reply] { return reply.arrived; }); !waited) {
        return std::unexpected(waited.error());
    }
    if (!reply.message) {
        return std::unexpected(BusWait::failed);
    }
    return std::move(reply.message);
}

}  // namespace platform::sd_bus_handles
