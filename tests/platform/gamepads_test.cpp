// What udev's input events mean for the controllers (the monitor itself needs udevd, which tests lack).
#include "platform/gamepads.h"

#include <gtest/gtest.h>

namespace {

using platform::InputChange;

TEST(InputDeviceChange, ReadsTheActionAndTheJoystickMark) {
    const struct {
        const char* action;
        bool joystick;
        InputChange expected;
    } cases[] = {
        {"add", true, InputChange::arrived},
        {"add", false, InputChange::none},  // a keyboard or a mouse
        {"change", true, InputChange::arrived},
        {"change", false, InputChange::departed},  // the rules took the mark away
        {"bind", true, InputChange::arrived},
        {"remove", true, InputChange::departed},
        {"remove", false, InputChange::departed},  // a removed device's event may lack its properties
        {"unbind", true, InputChange::departed},
        {"move", false, InputChange::none},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::input_device_change(c.action, c.joystick), c.expected)
            << c.action << (c.joystick ? " joystick" : " other");
    }
}

}  // namespace
