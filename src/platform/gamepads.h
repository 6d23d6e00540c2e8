#pragma once
// Game controllers coming and going, as the system's device manager tells it (udev on Linux, the HID
// manager on macOS). Only their presence is told: the page reads the pads themselves through its web view,
// whose engine polls them many times a second while the page listens, so the page listens only while one
// is there.

#include <expected>
#include <stop_token>
#include <string>
#include <string_view>

namespace platform {

// Receives a watch's reports, on the watching thread: each controller connected when the watch begins,
// then listed(), then each arrival and departure. An id names one device while it is connected. A
// departure may name a device that never arrived (a removed device no longer says what it was), and an
// arrival may repeat one; the receiver keeps a set.
class GamepadSink {
  public:
    virtual ~GamepadSink() = default;
    virtual void arrived(std::string_view id) = 0;
    virtual void departed(std::string_view id) = 0;
    // Every controller connected at the start has been reported.
    virtual void listed() = 0;
};

// Watches on the calling thread until `stop` is requested, then returns. The error (the device manager's
// own text) comes when the watch cannot begin or breaks off; what it reported before may then be stale.
[[nodiscard]] std::expected<void, std::string> watch_gamepads(GamepadSink& sink, const std::stop_token& stop);

enum class InputChange { arrived, departed, none };

// What an event of udev's "input" subsystem means for the controllers: its action ("add", "change",
// "remove", ...) and whether the device carries ID_INPUT_JOYSTICK=1. A device that stops being a
// controller departs; a new device that is none changes nothing.
[[nodiscard]] InputChange input_device_change(std::string_view action, bool joystick);

}  // namespace platform
