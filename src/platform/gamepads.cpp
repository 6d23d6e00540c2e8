#include "platform/gamepads.h"

namespace platform {

InputChange input_device_change(std::string_view action, bool joystick) {
    // An unbound device has no driver left to read it by.
    if (action == "remove" || action == "unbind") {
        return InputChange::departed;
    }
    if (joystick) {
        return InputChange::arrived;
    }
    // A rule change can take the mark away from a device that had it.
    return action == "change" ? InputChange::departed : InputChange::none;
}

}  // namespace platform
