// The controllers on macOS, from the HID manager: the devices of the generic desktop page used as a
// joystick, a game pad or a multi-axis controller. The manager's callbacks run on this thread's run loop,
// which a stop request ends through a run loop source of its own (signalled before the loop runs, it still
// ends it).

#include "platform/gamepads.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <CoreFoundation/CoreFoundation.h>
#include <IOKit/hid/IOHIDKeys.h>
#include <IOKit/hid/IOHIDManager.h>
#include <IOKit/hid/IOHIDUsageTables.h>

namespace platform {

namespace {

// Owns one Core Foundation reference, as the Create and Copy functions return it, and releases it
// at the end of the scope. Null is allowed; copying is barred because both copies would release
// the same reference.
template <class T>
struct CfReleased {
    explicit CfReleased(T held) : ref(held) {}
    ~CfReleased() {
        if (ref != nullptr) {
            CFRelease(ref);
        }
    }
    CfReleased(const CfReleased&) = delete;
    CfReleased& operator=(const CfReleased&) = delete;
    T ref;
};

// The id is the reference's address in decimal (0x1000 gives "4096"), so arrival and removal of
// one device agree on it. It means nothing outside this process.
std::string device_id(IOHIDDeviceRef device) {
    return std::to_string(reinterpret_cast<std::uintptr_t>(device));
}

void on_arrival(void* sink, IOReturn /*result*/, void* /*sender*/, IOHIDDeviceRef device) {
    static_cast<GamepadSink*>(sink)->arrived(device_id(device));
}

void on_removal(void* sink, IOReturn /*result*/, void* /*sender*/, IOHIDDeviceRef device) {
    static_cast<GamepadSink*>(sink)->departed(device_id(device));
}

// Performed by the run loop on its own thread, so the current loop here is the one
// watch_gamepads() is running.
void end_loop(void* /*info*/) {
    CFRunLoopStop(CFRunLoopGetCurrent());
}

// Both keys must match for a device to be taken. The dictionary retains the two numbers, so the
// local references can go; the caller owns the returned dictionary.
CFDictionaryRef usage_match(int usage) {
    const int page = kHIDPage_GenericDesktop;
    const CfReleased<CFNumberRef> page_number(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &page));
    const CfReleased<CFNumberRef> usage_number(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &usage));
    const std::array<const void*, 2> keys{CFSTR(kIOHIDDeviceUsagePageKey), CFSTR(kIOHIDDeviceUsageKey)};
    const std::array<const void*, 2> values{page_number.ref, usage_number.ref};
    return CFDictionaryCreate(kCFAllocatorDefault, keys.data(), values.data(), 2,
                              &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks);
}

// Reports the devices already known, then calls listed() even when there are none. The set must
// outlive the loop, since CFSetGetValues() copies out the pointers without retaining them.
void report_connected(IOHIDManagerRef manager, GamepadSink& sink) {
    const CfReleased<CFSetRef> devices(IOHIDManagerCopyDevices(manager));
    if (devices.ref != nullptr) {
        const CFIndex count = CFSetGetCount(devices.ref);
        std::vector<const void*> each(static_cast<std::size_t>(count));
        CFSetGetValues(devices.ref, each.data());
        for (const void* device : each) {
            sink.arrived(device_id(static_cast<IOHIDDeviceRef>(const_cast<void*>(device))));
        }
    }
    sink.listed();
}

}  // namespace

// Blocks the calling thread until the stop; an error is returned only from the setup. `sink` must
// outlive the call, as the callbacks hold its bare address.
std::expected<void, std::string> watch_gamepads(GamepadSink& sink, const std::stop_token& stop) {
    const CfReleased<IOHIDManagerRef> manager(IOHIDManagerCreate(kCFAllocatorDefault, kIOHIDOptionsTypeNone));
    if (manager.ref == nullptr) {
        return std::unexpected("IOHIDManagerCreate failed");
    }
    const CfReleased<CFDictionaryRef> joystick(usage_match(kHIDUsage_GD_Joystick));
    const CfReleased<CFDictionaryRef> game_pad(usage_match(kHIDUsage_GD_GamePad));
    const CfReleased<CFDictionaryRef> multi_axis(usage_match(kHIDUsage_GD_MultiAxisController));
    // A device needs to match just one of the three dictionaries.
    const std::array<const void*, 3> matches{joystick.ref, game_pad.ref, multi_axis.ref};
    const CfReleased<CFArrayRef> matching(
        CFArrayCreate(kCFAllocatorDefault, matches.data(), 3, &kCFTypeArrayCallBacks));
    IOHIDManagerSetDeviceMatchingMultiple(manager.ref, matching.ref);

    CFRunLoopRef loop = CFRunLoopGetCurrent();
    CFRunLoopSourceContext context{};
    context.perform = end_loop;
    const CfReleased<CFRunLoopSourceRef> stopper(CFRunLoopSourceCreate(kCFAllocatorDefault, 0, &context));
    CFRunLoopAddSource(loop, stopper.ref, kCFRunLoopDefaultMode);
    IOHIDManagerRegisterDeviceMatchingCallback(manager.ref, on_arrival, &sink);
    IOHIDManagerRegisterDeviceRemovalCallback(manager.ref, on_removal, &sink);
    IOHIDManagerScheduleWithRunLoop(manager.ref, loop, kCFRunLoopDefaultMode);
    const IOReturn opened = IOHIDManagerOpen(manager.ref, kIOHIDOptionsTypeNone);
    if (opened != kIOReturnSuccess) {
        IOHIDManagerUnscheduleFromRunLoop(manager.ref, loop, kCFRunLoopDefaultMode);
        CFRunLoopRemoveSource(loop, stopper.ref, kCFRunLoopDefaultMode);
        return std::unexpected("IOHIDManagerOpen: " + std::to_string(opened));
    }
    // The callbacks are already registered, so a device can be reported here and again by
    // on_arrival() with the same id once the loop runs.
    report_connected(manager.ref, sink);
    {
        // Runs on the thread that requests the stop, or right here if it was requested before. The
        // signal stays pending until the loop handles it, and the wake-up rouses a sleeping loop.
        // Leaving this block waits for a callback still running elsewhere, so the source is not
        // removed under it.
        const std::stop_callback on_stop(stop, [loop, source = stopper.ref] {
            CFRunLoopSourceSignal(source);
            CFRunLoopWakeUp(loop);
        });
        // CFRunLoopRun() can return for other reasons than the stop, hence the loop.
        while (!stop.stop_requested()) {
            CFRunLoopRun();
        }
    }
    IOHIDManagerUnscheduleFromRunLoop(manager.ref, loop, kCFRunLoopDefaultMode);
    IOHIDManagerClose(manager.ref, kIOHIDOptionsTypeNone);
    CFRunLoopRemoveSource(loop, stopper.ref, kCFRunLoopDefaultMode);
    return {};
}

}  // namespace platform
