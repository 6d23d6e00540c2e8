#pragma once
// The game-mode quit timer: after a game starts from Steam's game-mode session, the program ends itself
// once the delay has passed, unless the orderly exit came first.

#include <chrono>
#include <memory>
#include <string_view>

#include "runtime/async/component.h"

namespace runtime {
class AppHandle;
class Runtime;
}  // namespace runtime

namespace desktop {

inline constexpr std::chrono::milliseconds kQuitDelay{5000};

class QuitTimer final : public runtime::Component {
  public:
    // `runtime` and `app` must outlive this object.
    QuitTimer(runtime::Runtime& runtime, runtime::AppHandle& app,
              std::chrono::milliseconds delay = kQuitDelay);
    // Cancels a running countdown; never waits.
    ~QuitTimer() override;
    QuitTimer(const QuitTimer&) = delete;
    QuitTimer& operator=(const QuitTimer&) = delete;

    [[nodiscard]] std::string_view name() const override { return "game-mode quit timer"; }
    // Nothing runs until arm().
    void start() override {}
    // Cancels a running countdown; later arms do nothing.
    void stop() override;
    // True once no countdown is running.
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point deadline) override;

    // Starts the countdown to a request for exit code 0. A countdown already running keeps its earlier
    // end, so several plays end the program once. Any thread.
    void arm();

  private:
    struct Countdown;
    // Shared with the pending wait, which may outlive this object until the runtime drops it.
    std::shared_ptr<Countdown> countdown_;
};

}  // namespace desktop
