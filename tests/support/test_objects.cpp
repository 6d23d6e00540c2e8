/*
 * Builds the objects that start-up runs over and takes them down in a fixed order. long_lived()
 * bundles references to the members with callbacks that capture `this`, so its result must not
 * outlive the object; setup() passes that bundle to lib::setup, together with the list that
 * collects background work. join_threads() stops that list first, then the runtime, then the HTTP
 * client, and the destructor shuts the runtime down only after it.
 */
#include "support/test_objects.h"

#include <gtest/gtest.h>

namespace test_support {

namespace {

// Only a guard against a hang: the program's own exit gives its components far less.
constexpr auto kStopGuard = std::chrono::seconds(30);

}  // namespace

runtime::RuntimeOptions small_runtime() {
    runtime::RuntimeOptions options;
    options.io_threads = 2;
    options.blocking_threads = 2;
    return options;
}

// The lookup ignores the name it is asked for, so whatever it is asked gets the same closed
// address.
runtime::Endpoints unreachable_endpoints() {
    // Port 9 (discard) has no listener on the test machines, so a request fails at once.
    return runtime::Endpoints::from(
        [](const std::string&) -> std::optional<std::string> { return std::string("http://127.0.0.1:9"); });
}

TestObjects::TestObjects(runtime::Endpoints table) : endpoints(std::move(table)) {
    // The opener is a member; the alias shares no ownership of it.
    notifications = std::make_shared<const update_watch::Notifications>(update_watch::Notifications{
        notifier, std::shared_ptr<platform::Opener>(std::shared_ptr<void>(), &opener),
        [this](std::string_view code, std::string_view module) { log(code, module); }});
}

TestObjects::~TestObjects() {
    join_threads();
    runtime.shutdown();
}

void TestObjects::join_threads() {
    const auto left = components.stop(kStopGuard);
    // A component named in either list fails the test, but the teardown goes on, so the runtime's
    // threads are still stopped and joined.
    for (const auto& names : {left.late, left.asked_after_bound}) {
        for (const auto name : names) {
            ADD_FAILURE() << "component " << name << " still runs at the exit";
        }
    }
    runtime.stop();
    runtime.join();
    http.stop();
}

IoThread::Reach TestObjects::reach() {
    return IoThread::Reach([this] { join_threads(); }, [this] { runtime.shutdown(); });
}

// A null `replacement` selects the member `autostart`. The quit callback only raises
// `quit_timers`, so a test can count the calls without anything ending.
lib::LongLived TestObjects::long_lived(platform::Autostart* replacement) {
    return lib::LongLived{[this](std::string_view code, std::string_view module) { log(code, module); },
                          {},
                          opener,
                          replacement != nullptr ? *replacement : autostart,
                          runtime,
                          web,
                          keys.store,
                          key_cache,
                          region_cache,
                          features,
                          nonces,
                          [this] { ++quit_timers; },
                          reaper,
                          tasks,
                          notifications};
}

std::expected<std::vector<runtime::CommandRow>, std::string> TestObjects::setup(
    runtime::AppHandle& app, lib::LongLived& long_lived, std::span<const std::string> args,
    const lib::TrayStep& tray) {
    // The early reads are an argument, so get() has delivered their result before the body of
    // lib::setup begins.
    return lib::setup(app, args, long_lived, components,
                      lib::early_start_reads(app.identifier(), long_lived).get(), tray);
}

}  // namespace test_support
