#pragma once
// The orderly exit's own steps, run on the final exit event after the loop has ended: the lighting
// manager is told to shut down and waited for (bounded), then the remote server is stopped when its lock
// is free. A component that does not exist in this run has no step.

#include <chrono>
#include <functional>
#include <future>

#include "lib/qt/exit_wait.h"

namespace lib {

struct ExitSteps {
    // Hands the lighting manager its shutdown message with the sending end of a one-shot reply; false when
    // the message could not be delivered.
    std::function<bool(std::promise<void> reply)> lighting_shutdown;
    // Stops the remote server when its lock can be taken without waiting; otherwise leaves it.
    std::function<void()> remote_stop;
    std::chrono::milliseconds lighting_wait = qt::kShutdownWait;
};

// The run-event handler's work for the final exit: lighting first (it waits at most `lighting_wait`, and
// its outcome is ignored), then the remote server. Main thread.
void on_final_exit(const ExitSteps& steps);

}  // namespace lib
