#pragma once
// The manager's decisions, driven by explicit instants so that tests can step a fake clock: which message
// changes what, when the configuration is reloaded, what is shown, the effect tick, the device stage and
// the status. The thread around it only waits for messages.

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "lighting/calibration.h"
#include "lighting/effects.h"
#include "lighting/manager/devices.h"
#include "lighting/manager/handle.h"
#include "lighting/theme.h"

namespace lighting::manager {

struct LightingConfig {
    bool enabled = false;
    bool trigger_big_screen = false;
    std::vector<LightingSource> sources;
    std::vector<Correction> calibration;
    std::optional<Theme> default_theme;
    std::optional<std::vector<std::string>> govee_lights;
};

// App ids whose automatic palette task still runs; shared with those tasks.
class PendingSet {
  public:
    bool insert(std::uint32_t app_id) {
        std::lock_guard lock(mutex_);
        return ids_.insert(app_id).second;
    }
    void erase(std::uint32_t app_id) {
        std::lock_guard lock(mutex_);
        ids_.erase(app_id);
    }
    [[nodiscard]] bool contains(std::uint32_t app_id) const {
        std::lock_guard lock(mutex_);
        return ids_.contains(app_id);
    }

  private:
    mutable std::mutex mutex_;  // guards ids_, held for one test, insert or removal
    std::unordered_set<std::uint32_t> ids_;
};

// What the manager needs of the program. Called on the manager thread only.
class ManagerEnv {
  public:
    virtual ~ManagerEnv() = default;
    [[nodiscard]] virtual LightingConfig reload_settings() = 0;
    [[nodiscard]] virtual std::optional<Theme> load_app_theme(std::uint32_t app_id) = 0;
    [[nodiscard]] virtual std::optional<std::vector<std::string>> cached_auto_palette(
        std::uint32_t app_id) = 0;
    // Starts the automatic palette task, which removes the id from `pending` and then sends Reload. Never
    // waits for it.
    virtual void spawn_palette_task(std::uint32_t app_id, std::shared_ptr<PendingSet> pending) = 0;
};

inline constexpr auto kIdleWait = std::chrono::milliseconds(250);
inline constexpr auto kAnimationWait = std::chrono::milliseconds(33);
inline constexpr auto kPreviewLife = std::chrono::seconds(10);
inline constexpr auto kCalibrationLife = std::chrono::seconds(90);

[[nodiscard]] std::string_view mode_name(Mode mode);

class ManagerCore {
  public:
    // Loads the configuration at `now`. `env` and `status` outlive the core.
    ManagerCore(ManagerEnv& env, DeviceOpener opener, std::shared_ptr<StatusCell> status, Instant now);

    // How long the thread waits for the next message: 33 ms while animating or fading, else 250 ms.
    [[nodiscard]] std::chrono::milliseconds wait_time() const;
    // Reload, Preview, Calibrate or Select; Shutdown is the thread's business.
    void on_message(LightingMsg message, Instant now);
    // Delivered devices, the periodic reload, expiry, game theme, choice, tick and status, in that order.
    void iterate(Instant now);
    // Closes every device, including those delivered and not taken, joining every device thread.
    void shutdown();

  private:
    enum class CacheKind : std::uint8_t { unset, none, pending, theme };
    struct GameCache {
        CacheKind kind = CacheKind::unset;
        std::uint32_t app_id = 0;
        Theme theme;
    };
    template <class T>
    struct Held {
        T value;
        Instant since;
    };
    struct Choice {
        Mode mode = Mode::default_theme;
        std::optional<std::uint32_t> app_id;
        Theme theme;
    };
    struct Active {
        Mode mode = Mode::default_theme;
        std::optional<std::uint32_t> app_id;
        Theme theme;
        Instant effect_start;
        std::optional<Fade> fade;
        std::optional<Rgb> color;  // of the latest tick
    };

    void reload(Instant now);
    void resolve_game_theme(std::uint32_t app_id);
    [[nodiscard]] std::optional<Choice> choose() const;
    void apply(std::optional<Choice> choice, Instant now);
    void tick(Instant now);
    void publish();
    [[nodiscard]] Gains gains_in_force() const;

    ManagerEnv& env_;
    std::shared_ptr<StatusCell> status_;
    DeviceStage devices_;
    LightingConfig config_;
    Instant loaded_at_;
    std::optional<std::uint32_t> selection_;
    std::optional<Held<Theme>> preview_;
    std::optional<Held<CalibrationView>> calibration_;
    GameCache cache_;
    std::unordered_set<std::uint32_t> tried_;
    std::shared_ptr<PendingSet> pending_ = std::make_shared<PendingSet>();
    std::optional<Active> active_;
};

}  // namespace lighting::manager
