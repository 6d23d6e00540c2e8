#pragma once
// The program from its start to its end.

namespace platform {
class QuitSignals;
}

namespace lib {

// Configures, builds and runs the application on the calling (main) thread. Returns the exit code that
// was requested through the framework (0 from the tray's "Quit", a quit signal or a second start that
// handed over; 1 when setup failed). A restart request replaces the process with a new start instead of
// returning. `quit_signals` must have been made before any thread started.
[[nodiscard]] int run(int argc, char** argv, platform::QuitSignals& quit_signals);

}  // namespace lib
