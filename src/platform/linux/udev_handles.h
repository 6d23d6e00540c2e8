/*
 * Ties each libudev reference to a scope: the four deleters drop one reference through the
 * matching unref call, and the aliases below pair them with std::unique_ptr.
 */
#pragma once
// Owning handles for libudev objects; nothing else calls their unref functions.

#include <memory>

#include <libudev.h>

namespace platform::udev_handles {

struct UdevUnref {
    void operator()(udev* context) const { udev_unref(context); }
};
struct MonitorUnref {
    void operator()(udev_monitor* monitor) const { udev_monitor_unref(monitor); }
};
struct EnumerateUnref {
    void operator()(udev_enumerate* enumerate) const { udev_enumerate_unref(enumerate); }
};
// Wrap only a reference that is owned: udev_device_get_parent() returns a borrowed device, which
// this would release once too often.
struct DeviceUnref {
    void operator()(udev_device* device) const { udev_device_unref(device); }
};

using Udev = std::unique_ptr<udev, UdevUnref>;
using Monitor = std::unique_ptr<udev_monitor, MonitorUnref>;
using Enumerate = std::unique_ptr<udev_enumerate, EnumerateUnref>;
using Device = std::unique_ptr<udev_device, DeviceUnref>;

}  // namespace platform::udev_handles
