#pragma once
// The one reaper of children that nobody waits for any more (a timed-out or a detached child): each is
// watched on the runtime through a descriptor that turns readable when the child ends, then waited for.
// No thread per child. The composition root owns one, hands it to whatever starts such children, and
// stops it at exit as the last of its components; children still running then are left to the system's
// init, which reaps orphans.

#include <memory>

#include <sys/types.h>

#include "platform/process.h"
#include "runtime/async/component.h"

namespace runtime {
class Runtime;
}  // namespace runtime

namespace runtime::children {

class Reaper final : public Component, public platform::process::ChildAdopter {
  public:
    // The runtime must outlive the reaper.
    explicit Reaper(Runtime& runtime);
    // Stops.
    ~Reaper() override;
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    // Takes over the child `pid` of this process and reaps it when it ends. Any thread. After stop() the
    // child is left as it is.
    void adopt(pid_t pid) override;

    [[nodiscard]] std::string_view name() const override { return "child reaper"; }
    // Watches start with adopt(); there is nothing else to begin.
    void start() override {}
    // Ends every watch without waiting for the children. Any thread; a second call does nothing.
    void stop() override;
    // stop() has ended every watch by the time it returns.
    [[nodiscard]] bool join(std::chrono::steady_clock::time_point /*deadline*/) override { return true; }

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace runtime::children
