#pragma once
// The program from its start to its end.

namespace lib {

// Configures, builds and runs the application on the calling (main) thread. Returns the exit code that
// was requested through the framework (0 from the tray's "Quit", a termination signal or a second start
// that handed over). A restart request replaces the process with a new start instead of returning.
[[nodiscard]] int run(int argc, char** argv);

}  // namespace lib
