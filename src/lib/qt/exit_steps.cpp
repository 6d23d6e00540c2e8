/*
 * Runs the steps that are set, in order; an empty function counts as absent.
 */
#include "lib/qt/exit_steps.h"

namespace lib {

void on_final_exit(const ExitSteps& steps) {
    if (steps.lighting_shutdown) {
        qt::wait_for_shutdown_reply(steps.lighting_shutdown, steps.lighting_wait);
    }
    if (steps.remote_stop) {
        steps.remote_stop();
    }
}

}  // namespace lib
