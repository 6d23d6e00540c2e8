/*
 * Test doubles joined by one shared DeviceLog: devices made by fake_entry or by a
 * RecordingOpener's callback append each show and their own destruction to it, and the test reads
 * copies back. The opener keeps its state behind shared pointers, so the callback it hands out and
 * the test see the same lists, even from different threads. FakeEnv has no lock: it answers from
 * plain maps and notes what it was asked, so a test must not touch it while another thread is
 * using it.
 */
#pragma once
// Stand-ins for the lighting manager's surroundings: devices that record what they were shown, an opener
// that records its calls, and an environment whose settings and stored themes the test sets.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "lighting/manager/core.h"
#include "lighting/manager/devices.h"

namespace lighting_test {

using lighting::LightingSource;
using lighting::Rgb;
using namespace lighting::manager;

// One show call, copied whole so that it stays readable after the caller's span and vectors are
// gone. `only` keeps nullopt apart from an empty list.
struct Shown {
    LightingSource source;
    Rgb color;
    std::vector<lighting::Correction> corrections;
    std::optional<std::vector<lighting::Target>> only;
};

// What every fake device did, shared by the devices and the test.
struct DeviceLog {
    mutable std::mutex mutex;  // guards everything below
    std::vector<Shown> shown;
    std::vector<LightingSource> closed;

    [[nodiscard]] std::vector<Shown> shows() const {
        std::lock_guard lock(mutex);
        return shown;
    }
    // Filters the copy that shows() returns and takes no lock here: shows() locks the same mutex,
    // which is not recursive.
    [[nodiscard]] std::vector<Shown> shows_of(LightingSource source) const {
        std::vector<Shown> out;
        for (auto& s : shows()) {
            if (s.source == source) {
                out.push_back(s);
            }
        }
        return out;
    }
    [[nodiscard]] std::vector<LightingSource> closes() const {
        std::lock_guard lock(mutex);
        return closed;
    }
};

class FakeDevice final : public LightingDevice {
  public:
    FakeDevice(std::shared_ptr<DeviceLog> log, LightingSource source)
        : log_(std::move(log)), source_(source) {}
    // Destruction is what counts as closing, so closes() lists the sources in the order their
    // devices were destroyed.
    ~FakeDevice() override {
        std::lock_guard lock(log_->mutex);
        log_->closed.push_back(source_);
    }
    void show(Rgb color, std::span<const lighting::Correction> corrections,
              const std::optional<std::vector<lighting::Target>>& only) override {
        std::lock_guard lock(log_->mutex);
        log_->shown.push_back(Shown{source_, color, {corrections.begin(), corrections.end()}, only});
    }
    bool lost() override { return is_lost; }
    std::optional<std::string> problem() override { return reported; }

    // Both answers are read without a lock, so set them only while no other thread uses the
    // device.
    bool is_lost = false;
    std::optional<std::string> reported;

  private:
    std::shared_ptr<DeviceLog> log_;
    LightingSource source_;
};

// The entry owns the device and the device shares the log, so the log can still be read after the
// entry is destroyed.
[[nodiscard]] inline DeviceEntry fake_entry(const std::shared_ptr<DeviceLog>& log, LightingSource source) {
    return DeviceEntry{source, std::make_unique<FakeDevice>(log, source), std::nullopt, {}};
}

// Opens one fake device per source and records the order of the calls.
struct RecordingOpener {
    std::shared_ptr<DeviceLog> log = std::make_shared<DeviceLog>();
    std::shared_ptr<std::mutex> mutex = std::make_shared<std::mutex>();
    std::shared_ptr<std::vector<LightingSource>> opened = std::make_shared<std::vector<LightingSource>>();

    // The callback copies the three shared pointers, so it may outlive this object and still feed
    // the lists that calls() and the log return.
    [[nodiscard]] DeviceOpener opener() const {
        return [log = log, mutex = mutex, opened = opened](LightingSource source) {
            {
                std::lock_guard lock(*mutex);
                opened->push_back(source);
            }
            std::vector<DeviceEntry> entries;
            entries.push_back(fake_entry(log, source));
            return entries;
        };
    }
    [[nodiscard]] std::vector<LightingSource> calls() const {
        std::lock_guard lock(*mutex);
        return *opened;
    }
};

class FakeEnv final : public ManagerEnv {
  public:
    LightingConfig reload_settings() override {
        ++reloads;
        return config;
    }
    // A miss gives nullopt but still counts in theme_reads.
    std::optional<lighting::Theme> load_app_theme(std::uint32_t app_id) override {
        ++theme_reads;
        const auto it = themes.find(app_id);
        return it == themes.end() ? std::nullopt : std::optional(it->second);
    }
    std::optional<std::vector<std::string>> cached_auto_palette(std::uint32_t app_id) override {
        const auto it = palettes.find(app_id);
        return it == palettes.end() ? std::nullopt : std::optional(it->second);
    }
    // Starts no work: the id stays in the set until the test removes it through `pending`. A
    // second call replaces `pending`, while `spawned` keeps every id, repeats included.
    void spawn_palette_task(std::uint32_t app_id, std::shared_ptr<PendingSet> set) override {
        spawned.push_back(app_id);
        pending = std::move(set);
    }

    LightingConfig config;
    int reloads = 0;
    int theme_reads = 0;
    std::map<std::uint32_t, lighting::Theme> themes;
    std::map<std::uint32_t, std::vector<std::string>> palettes;
    std::vector<std::uint32_t> spawned;
    std::shared_ptr<PendingSet> pending;
};

[[nodiscard]] inline lighting::Theme theme(lighting::Effect effect, std::vector<std::string> colors,
                                           std::uint8_t brightness = 100) {
    return lighting::Theme{effect, std::move(colors), brightness, std::nullopt};
}

}  // namespace lighting_test
