#pragma once
// The device stage: lighting devices opened per source, fed the tick colour under a per-device throttle,
// checked for loss, and closed. Every thread it starts is owned here and joined; device objects are used
// only from the manager thread once they are in the list.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "lighting/calibration.h"
#include "lighting/manager/channel.h"
#include "lighting/theme.h"

namespace lighting::manager {

using Instant = std::chrono::steady_clock::time_point;

// One open device of some family. Destroying it closes it.
class LightingDevice {
  public:
    virtual ~LightingDevice() = default;
    // Shows `color` with the gains in force; `only`, in calibration, names the lights to use.
    virtual void show(Rgb color, std::span<const Correction> corrections,
                      const std::optional<std::vector<Target>>& only) = 0;
    // True once the device is gone and must be opened again.
    [[nodiscard]] virtual bool lost() = 0;
    // A reason to show the user, if the device has one.
    [[nodiscard]] virtual std::optional<std::string> problem() = 0;
};

struct DeviceEntry {
    LightingSource source = LightingSource::icue;
    std::unique_ptr<LightingDevice> device;
    std::optional<Instant> last_sent;
    Rgb last_color;
};

// Opens the devices of one source; nothing when there are none. Called on several threads at once.
using DeviceOpener = std::function<std::vector<DeviceEntry>(LightingSource)>;

// This build drives no device family: every source yields nothing.
[[nodiscard]] DeviceOpener null_opener();

// Which devices the manager runs for a mode: calibrate, preview, game and default.
enum class Mode : std::uint8_t { calibrate, preview, game, default_theme };

// The configured sources in their order, without govee in default mode.
[[nodiscard]] std::vector<LightingSource> wanted_sources(std::span<const LightingSource> configured,
                                                         Mode mode);

// Every source but aura at once, each on its own thread, all joined, entries in source order; then aura
// alone, appended.
[[nodiscard]] std::vector<DeviceEntry> open_devices(const DeviceOpener& opener,
                                                    std::span<const LightingSource> sources);

// Closes every device at once, one thread each, and waits for all.
void close_devices(std::vector<DeviceEntry> entries);

// Whether a device gets this tick's colour: never sent to; chroma after 1 s whatever the colour; else after
// the throttle (33 ms, govee 100 ms) when a channel moved by more than 2 (govee 8).
[[nodiscard]] bool should_send(const DeviceEntry& entry, Rgb color, Instant now);

// The corrections in force and the lights to use; a change makes every device get the next colour.
struct Gains {
    std::vector<Correction> corrections;
    std::optional<std::vector<Target>> only;
    bool operator==(const Gains&) const = default;
};

class DeviceStage {
  public:
    explicit DeviceStage(DeviceOpener opener);
    // Joins every background thread; the devices still open are closed.
    ~DeviceStage();
    DeviceStage(const DeviceStage&) = delete;
    DeviceStage& operator=(const DeviceStage&) = delete;

    // Activation: opens the wanted sources here and now.
    void activate(std::vector<LightingSource> wanted,
                  const std::optional<std::vector<std::string>>& govee_lights, Instant now);
    // Deactivation: closes every open device and waits.
    void deactivate();
    // While active: devices of sources no longer wanted (every govee device when the govee lights changed)
    // are closed, and the wanted sources without a device are opened in the background.
    void reconcile(std::vector<LightingSource> wanted,
                   const std::optional<std::vector<std::string>>& govee_lights);
    // Takes the devices that background openers delivered, and every 5 s asks the devices whether they
    // are lost.
    void service(bool active, Instant now);
    // Sends the tick to the devices the throttle lets through. `steady` is the colour a govee device shows
    // outside calibration.
    void output(Rgb tick, Rgb steady, bool calibrating, const Gains& gains, Instant now);
    // The next tick goes to every device (the fade ended).
    void resend_all();
    // Shutdown: closes the open devices and everything delivered but not taken, and joins every thread.
    void close_all();

    [[nodiscard]] const std::vector<DeviceEntry>& devices() const { return devices_; }
    [[nodiscard]] bool opening_in_flight() const;

  private:
    struct Background {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    using Batch = std::vector<DeviceEntry>;

    DeviceStage(DeviceOpener opener, std::pair<Channel<Batch>::Sender, Channel<Batch>::Receiver> delivery);

    void open_in_background(std::vector<LightingSource> sources);
    void close_in_background(std::vector<DeviceEntry> entries);
    static void run_owned(std::vector<Background>& owner, std::move_only_function<void()> work);
    void reap();

    DeviceOpener opener_;
    std::vector<DeviceEntry> devices_;
    std::vector<LightingSource> wanted_;
    std::optional<std::vector<std::string>> govee_lights_;
    std::optional<Gains> last_gains_;
    Instant last_health_{};
    // Background openers deliver here; the stage drains it on the manager thread.
    Channel<Batch>::Sender delivery_tx_;
    Channel<Batch>::Receiver delivery_rx_;
    std::vector<Background> openers_;
    std::vector<Background> closers_;
};

}  // namespace lighting::manager
