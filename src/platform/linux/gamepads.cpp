// The controllers on Linux, from udev: the input devices that udev's rules mark with ID_INPUT_JOYSTICK,
// listed once and then followed through udev's monitor. The monitor is opened before the listing, so a
// device that comes between the two is reported by one or both (the receiver keeps a set).

#include "platform/gamepads.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <poll.h>
#include <sys/eventfd.h>

#include "platform/errno_text.h"
#include "platform/fd.h"
#include "platform/linux/udev_handles.h"

namespace platform {

namespace {

using namespace udev_handles;

constexpr const char* kSubsystem = "input";
constexpr const char* kJoystickMark = "ID_INPUT_JOYSTICK";

bool is_joystick(udev_device* device) {
    const char* mark = udev_device_get_property_value(device, kJoystickMark);
    return mark != nullptr && std::strcmp(mark, "1") == 0;
}

// The marked devices connected now. udev's database answers for the mark, so a device whose rules have
// not run yet is reported by the monitor instead.
void list_connected(udev* context, GamepadSink& sink) {
    const Enumerate listing(udev_enumerate_new(context));
    if (listing && udev_enumerate_add_match_subsystem(listing.get(), kSubsystem) >= 0 &&
        udev_enumerate_add_match_property(listing.get(), kJoystickMark, "1") >= 0 &&
        udev_enumerate_scan_devices(listing.get()) >= 0) {
        udev_list_entry* entry = nullptr;
        udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(listing.get())) {
            sink.arrived(udev_list_entry_get_name(entry));
        }
    }
    sink.listed();
}

void take_event(udev_monitor* monitor, GamepadSink& sink) {
    const Device device(udev_monitor_receive_device(monitor));
    if (!device) {
        return;
    }
    const char* action = udev_device_get_action(device.get());
    const char* id = udev_device_get_syspath(device.get());
    if (action == nullptr || id == nullptr) {
        return;
    }
    switch (input_device_change(action, is_joystick(device.get()))) {
        case InputChange::arrived:
            sink.arrived(id);
            break;
        case InputChange::departed:
            sink.departed(id);
            break;
        case InputChange::none:
            break;
    }
}

}  // namespace

std::expected<void, std::string> watch_gamepads(GamepadSink& sink, const std::stop_token& stop) {
    const Udev context(udev_new());
    if (!context) {
        return std::unexpected(errno_text("udev_new", errno));
    }
    // The events that udevd sends once its rules have run, so they carry the mark.
    const Monitor monitor(udev_monitor_new_from_netlink(context.get(), "udev"));
    if (!monitor || udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), kSubsystem, nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0) {
        return std::unexpected(errno_text("udev monitor", errno));
    }
    const Fd wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
    if (!wake.open()) {
        return std::unexpected(errno_text("eventfd", errno));
    }
    const std::stop_callback on_stop(stop, [fd = wake.get()] {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write(fd, &one, sizeof one);
    });
    list_connected(context.get(), sink);
    std::array<pollfd, 2> fds{pollfd{udev_monitor_get_fd(monitor.get()), POLLIN, 0},
                              pollfd{wake.get(), POLLIN, 0}};
    while (!stop.stop_requested()) {
        if (::poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::unexpected(errno_text("poll", errno));
        }
        if ((fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) {
            return std::unexpected("udev monitor: the socket failed");
        }
        if ((fds[0].revents & POLLIN) != 0) {
            take_event(monitor.get(), sink);
        }
    }
    return {};
}

}  // namespace platform
