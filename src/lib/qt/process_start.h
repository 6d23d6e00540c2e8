#pragma once
// What the process does before anything else, and how it starts itself again after a restart request.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/async/component.h"

namespace lib::qt {

// Opens /dev/null on each of the descriptors 0, 1 and 2 that is closed, so that no file or socket opened
// later lands on one of them, and ignores SIGPIPE, so that a write to a closed socket or pipe fails with
// an error instead of ending the process.
void prepare_process();

// The file to start again on a restart or at login: the AppImage when the program runs from one (the
// mounted executable disappears with the process), else this process's executable.
[[nodiscard]] std::filesystem::path own_executable();

// Replaces the process with `executable` and `args` (args[0] included). Returns only when that failed.
void exec_self(const std::filesystem::path& executable, const std::vector<std::string>& args);

// Ends the process with `code` at once, for an exit that left the work named in `left` behind: its threads
// may still touch what the program would destroy on the way out, so nothing is destroyed. The names go to
// the standard error, the late ones first, then those asked only after the bound; the standard streams are
// flushed.
[[noreturn]] void end_leaving_running(int code, const runtime::LeftRunning& left);

}  // namespace lib::qt
