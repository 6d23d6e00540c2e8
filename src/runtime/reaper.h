#pragma once
// The one reaper of children that nobody waits for any more (a timed-out or a detached child): each is
// watched on the runtime through a descriptor that turns readable when the child ends, then waited for.
// No thread per child. The composition root owns one, hands it to whatever starts such children, and
// stops it at exit; children still running then are left to the system's init, which reaps orphans.

#include <memory>

#include <sys/types.h>

namespace runtime {
class Runtime;
}  // namespace runtime

namespace runtime::process {

class Reaper {
  public:
    // The runtime must outlive the reaper.
    explicit Reaper(Runtime& runtime);
    // Stops.
    ~Reaper();
    Reaper(const Reaper&) = delete;
    Reaper& operator=(const Reaper&) = delete;

    // Takes over the child `pid` of this process and reaps it when it ends. Any thread. After stop() the
    // child is left as it is.
    void adopt(pid_t pid);
    // Ends every watch without waiting for the children. Any thread; a second call does nothing.
    void stop();

  private:
    struct State;
    std::shared_ptr<State> state_;
};

}  // namespace runtime::process
