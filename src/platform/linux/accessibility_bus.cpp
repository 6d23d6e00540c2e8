/*
 * Makes one blocking GetAll call for the org.a11y.Status properties and sorts the outcome into
 * four states. No bus, a request that cannot be built or a name without an owner gives absent, and
 * no reply in time gives silent. A reply is on when either watched property is true; everything
 * else, other errors included, is off.
 */
#include "platform/accessibility_bus.h"

#include <cerrno>
#include <cstdint>
#include <string_view>

#include "platform/blocking.h"
#include "platform/linux/sd_bus_connect.h"
#include "platform/linux/sd_bus_handles.h"

namespace platform {
namespace {

namespace h = platform::sd_bus_handles;

// True when the "a{sv}" answer of GetAll holds a boolean IsEnabled or ScreenReaderEnabled that is true.
bool asks_for_accessibility(sd_bus_message* reply) {
    bool asked = false;
    int r = sd_bus_message_enter_container(reply, 'a', "{sv}");
    // Entering gives 1 for a further entry, 0 at the array's end and a negative value on error; a
    // failure in the body also ends the loop, keeping what was found so far.
    while (r >= 0 && (r = sd_bus_message_enter_container(reply, 'e', "sv")) > 0) {
        const char* name = nullptr;
        const char* contents = nullptr;
        r = sd_bus_message_read(reply, "s", &name);
        if (r >= 0) {
            r = sd_bus_message_peek_type(reply, nullptr, &contents);
        }
        const std::string_view key = name != nullptr ? name : "";
        if (r >= 0 && contents != nullptr && std::string_view(contents) == "b" &&
            (key == "IsEnabled" || key == "ScreenReaderEnabled")) {
            // sd-bus stores a D-Bus boolean as an int, so a C++ bool would be too small here.
            int value = 0;
            r = sd_bus_message_read(reply, "v", "b", &value);
            asked = asked || (r >= 0 && value != 0);
        } else if (r >= 0) {
            // The value must be consumed even when it is of no interest: leaving the entry fails
            // while part of it is unread.
            r = sd_bus_message_skip(reply, "v");
        }
        if (r >= 0) {
            r = sd_bus_message_exit_container(reply);
        }
    }
    return asked;
}

}  // namespace

AccessibilityBus accessibility_bus_status(std::chrono::milliseconds limit,
                                          const std::optional<std::string>& bus_address) {
    blocking::check("synchronous D-Bus call (org.a11y.Bus)");
    const h::Bus bus = h::connect_client(bus_address);
    if (!bus) {
        return AccessibilityBus::absent;
    }
    sd_bus_message* raw = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &raw, "org.a11y.Bus", "/org/a11y/bus",
                                       "org.freedesktop.DBus.Properties", "GetAll") < 0) {
        return AccessibilityBus::absent;
    }
    const h::Message question(raw);
    // The bus answers at once for a name nobody owns instead of starting the service.
    if (sd_bus_message_append(question.get(), "s", "org.a11y.Status") < 0 ||
        sd_bus_message_set_auto_start(question.get(), 0) < 0) {
        return AccessibilityBus::absent;
    }
    h::Error error;
    sd_bus_message* reply_raw = nullptr;
    // sd_bus_call counts in microseconds, so 250 ms becomes 250000; 0 selects the library's
    // default timeout instead of returning at once.
    const auto limit_us = static_cast<std::uint64_t>(std::chrono::microseconds(limit).count());
    if (const int r = sd_bus_call(bus.get(), question.get(), limit_us, error.get(), &reply_raw); r < 0) {
        if (error.has_name(SD_BUS_ERROR_SERVICE_UNKNOWN) || error.has_name(SD_BUS_ERROR_NAME_HAS_NO_OWNER)) {
            return AccessibilityBus::absent;
        }
        // The limit passed, or the service left without answering.
        if (r == -ETIMEDOUT || error.has_name(SD_BUS_ERROR_NO_REPLY)) {
            return AccessibilityBus::silent;
        }
        // It answered, with an error of its own.
        return AccessibilityBus::off;
    }
    const h::Message reply(reply_raw);
    return asks_for_accessibility(reply.get()) ? AccessibilityBus::on : AccessibilityBus::off;
}

}  // namespace platform
