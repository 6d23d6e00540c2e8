// The device stage with fake devices: the per-device throttle, the opening order, resends after a change of
// gains or the end of a fade, and what becomes of devices that arrive or go away.
#include <atomic>
#include <chrono>
#include <condition_variable>

#include <gtest/gtest.h>

#include "manager_fakes.h"
#include "support/fake_clock.h"

namespace {

using namespace lighting_test;
using namespace std::chrono_literals;
using lighting::Effect;

TEST(DeviceThrottle, SendsByFamilyTimeAndChange) {
    struct Case {
        LightingSource source;
        std::optional<std::chrono::milliseconds> since;  // none: never sent
        Rgb last, now;
        bool sent;
    };
    const Rgb base{100, 100, 100};
    const std::vector<Case> cases = {
        {LightingSource::icue, std::nullopt, base, base, true},
        {LightingSource::icue, 32ms, base, {103, 100, 100}, false},
        {LightingSource::icue, 33ms, base, {103, 100, 100}, true},
        {LightingSource::icue, 33ms, base, {100, 98, 100}, false},
        {LightingSource::icue, 5000ms, base, base, false},
        {LightingSource::aura, 33ms, base, {100, 100, 97}, true},
        {LightingSource::govee, 99ms, base, {109, 100, 100}, false},
        {LightingSource::govee, 100ms, base, {109, 100, 100}, true},
        {LightingSource::govee, 100ms, base, {108, 100, 100}, false},
        {LightingSource::chroma, 999ms, base, base, false},
        {LightingSource::chroma, 1000ms, base, base, true},
        {LightingSource::chroma, 33ms, base, {97, 100, 100}, true},
    };
    const auto log = std::make_shared<DeviceLog>();
    const Instant now = test_support::FakeClock().monotonic_now() + 10s;
    for (const auto& c : cases) {
        auto entry = fake_entry(log, c.source);
        if (c.since) {
            entry.last_sent = now - *c.since;
        }
        entry.last_color = c.last;
        EXPECT_EQ(should_send(entry, c.now, now), c.sent)
            << lighting::name(c.source) << " after " << (c.since ? c.since->count() : -1) << " ms";
    }
}

TEST(DeviceOpening, AllButAuraOpenTogetherThenAuraAloneAndGoveeOnlyOutsideDefault) {
    const std::vector<LightingSource> configured = {LightingSource::aura, LightingSource::icue,
                                                    LightingSource::govee, LightingSource::chroma};
    EXPECT_EQ(wanted_sources(configured, Mode::default_theme),
              (std::vector{LightingSource::aura, LightingSource::icue, LightingSource::chroma}));
    EXPECT_EQ(wanted_sources(configured, Mode::preview), configured);

    // Each non-aura opener waits until all of them have started: only parallel openers get through.
    std::mutex mutex;
    std::condition_variable arrived;
    int others_started = 0;
    int others_finished = 0;
    bool all_met = true;
    int finished_when_aura_opened = -1;
    const auto log = std::make_shared<DeviceLog>();
    const DeviceOpener opener = [&](LightingSource source) {
        std::unique_lock lock(mutex);
        if (source == LightingSource::aura) {
            finished_when_aura_opened = others_finished;
        } else {
            ++others_started;
            arrived.notify_all();
            all_met = arrived.wait_for(lock, 5s, [&] { return others_started == 3; }) && all_met;
            ++others_finished;
        }
        std::vector<DeviceEntry> entries;
        entries.push_back(fake_entry(log, source));
        return entries;
    };
    const auto entries = open_devices(opener, configured);
    EXPECT_TRUE(all_met) << "the non-aura sources were not opened at the same time";
    EXPECT_EQ(finished_when_aura_opened, 3) << "aura opened before the others were done";
    std::vector<LightingSource> order;
    for (const auto& e : entries) {
        order.push_back(e.source);
    }
    EXPECT_EQ(order, (std::vector{LightingSource::icue, LightingSource::govee, LightingSource::chroma,
                                  LightingSource::aura}));
}

TEST(DeviceStage, GoveeShowsTheSteadyColourOutsideCalibrationAndAGainsChangeResendsToAll) {
    RecordingOpener record;
    test_support::FakeClock clock;
    DeviceStage stage(record.opener());
    stage.activate({LightingSource::icue, LightingSource::govee}, std::nullopt, clock.monotonic_now());

    const Gains stored{{lighting::Correction{LightingSource::icue, "kb", 0, {1.0F, 0.5F, 0.5F}}},
                       std::nullopt};
    stage.output(Rgb{10, 20, 30}, Rgb{200, 0, 0}, false, stored, clock.monotonic_now());
    ASSERT_EQ(record.log->shows().size(), 2U);
    EXPECT_EQ(record.log->shows_of(LightingSource::icue).at(0).color, (Rgb{10, 20, 30}));
    EXPECT_EQ(record.log->shows_of(LightingSource::govee).at(0).color, (Rgb{200, 0, 0}));
    EXPECT_EQ(record.log->shows_of(LightingSource::icue).at(0).corrections, stored.corrections);

    // The same colours 10 ms later: throttled. Other gains at the same instant: sent to every device.
    clock.advance(10ms);
    stage.output(Rgb{10, 20, 30}, Rgb{200, 0, 0}, false, stored, clock.monotonic_now());
    EXPECT_EQ(record.log->shows().size(), 2U);
    const Gains calibrating{{}, std::vector{lighting::Target{LightingSource::govee, "strip", 2}}};
    stage.output(Rgb{10, 20, 30}, Rgb{200, 0, 0}, true, calibrating, clock.monotonic_now());
    ASSERT_EQ(record.log->shows().size(), 4U);
    const auto govee = record.log->shows_of(LightingSource::govee).back();
    EXPECT_EQ(govee.color, (Rgb{10, 20, 30})) << "in calibration govee shows the tick colour";
    EXPECT_EQ(govee.only, calibrating.only);

    // A resend request (the end of a fade) lets the next output through at once, unchanged colours too.
    stage.resend_all();
    stage.output(Rgb{10, 20, 30}, Rgb{200, 0, 0}, true, calibrating, clock.monotonic_now());
    EXPECT_EQ(record.log->shows().size(), 6U);
    stage.deactivate();
    EXPECT_EQ(record.log->closes().size(), 2U);
}

TEST(DeviceStage, DeliveredLostAndUnwantedDevices) {
    RecordingOpener record;
    test_support::FakeClock clock;
    DeviceStage stage(record.opener());
    stage.activate({LightingSource::icue}, std::nullopt, clock.monotonic_now());
    ASSERT_EQ(stage.devices().size(), 1U);

    // A source added while active opens in the background and joins once delivered.
    stage.reconcile({LightingSource::icue, LightingSource::chroma}, std::nullopt);
    for (int i = 0; i < 200 && stage.devices().size() < 2; ++i) {
        std::this_thread::sleep_for(5ms);
        stage.service(true, clock.monotonic_now());
    }
    ASSERT_EQ(stage.devices().size(), 2U);
    EXPECT_EQ(stage.devices()[1].source, LightingSource::chroma);

    // The health check waits for the opener thread to have finished, not only delivered.
    for (int i = 0; i < 200 && stage.opening_in_flight(); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_FALSE(stage.opening_in_flight());

    // A lost device is noticed at the 5 s health check, closed and opened again.
    dynamic_cast<FakeDevice&>(*stage.devices()[0].device).is_lost = true;
    clock.advance(4s);
    stage.service(true, clock.monotonic_now());
    EXPECT_EQ(stage.devices().size(), 2U) << "checked before 5 s";
    clock.advance(1s);
    stage.service(true, clock.monotonic_now());
    for (int i = 0; i < 200 && stage.devices().size() < 2; ++i) {
        std::this_thread::sleep_for(5ms);
        stage.service(true, clock.monotonic_now());
    }
    ASSERT_EQ(stage.devices().size(), 2U);
    EXPECT_EQ(stage.devices()[0].source, LightingSource::chroma);
    EXPECT_EQ(stage.devices()[1].source, LightingSource::icue);
    EXPECT_FALSE(stage.devices()[1].device->lost()) << "the reopened icue device is a new one";
    EXPECT_EQ(record.calls(),
              (std::vector{LightingSource::icue, LightingSource::chroma, LightingSource::icue}));

    // Sources no longer wanted are closed; shutting down closes the rest and joins every thread.
    stage.reconcile({LightingSource::icue}, std::nullopt);
    ASSERT_EQ(stage.devices().size(), 1U);
    stage.close_all();
    EXPECT_TRUE(stage.devices().empty());
    EXPECT_EQ(record.log->closes().size(), 3U) << "the lost icue, chroma and the reopened icue";
}

}  // namespace
