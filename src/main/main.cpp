// Process entry.
#include "lib/qt/process_start.h"
#include "lib/qt/run.h"
#include "platform/quit_signals.h"

namespace {

int app_main(int argc, char** argv) {
    // First, before any thread starts: every thread made later inherits the quit signals' block.
    platform::QuitSignals quit_signals;
    return lib::run(argc, argv, quit_signals);
}

}  // namespace

int main(int argc, char** argv) {
    lib::qt::prepare_process();
    return app_main(argc, argv);
}
