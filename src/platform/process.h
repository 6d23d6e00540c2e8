#pragma once
// Child processes: an argv vector, never a shell. Every inherited descriptor above 2 is closed in the child,
// and every child is reaped: by the caller that waits for it, else by the reaper it was handed to.

#include <chrono>
#include <expected>
#include <optional>
#include <stop_token>
#include <string>
#include <system_error>
#include <vector>

#include <sys/types.h>

namespace platform::process {

// Takes over children that their starter no longer waits for and reaps each when it ends; the runtime's
// runtime::children::Reaper in the program. adopt() may be called from any thread.
class ChildAdopter {
  public:
    virtual void adopt(pid_t pid) = 0;

  protected:
    ~ChildAdopter() = default;
};

enum class Stream {
    null,     // /dev/null
    inherit,  // the parent's own stream
    capture,  // collected into Finished::out / Finished::err (stdout, stderr only)
};

struct Command {
    // argv[0] without a '/' is looked up on PATH.
    std::vector<std::string> argv;
    // When set, the child's stdin is a pipe that receives these bytes and is then closed; otherwise `in`.
    std::optional<std::string> input;
    Stream in = Stream::null;
    Stream out = Stream::null;
    Stream err = Stream::null;
};

struct Finished {
    // The child's process id; after a timeout it names the child still running.
    pid_t pid = -1;
    // The exit status, or -1 when a signal ended the child (then `signal` is set).
    int exit_code = -1;
    std::optional<int> signal;
    // True when the time bound passed first; the child is left running and handed to the reaper.
    bool timed_out = false;
    std::string out;
    std::string err;

    [[nodiscard]] bool success() const { return !timed_out && exit_code == 0; }
};

// Runs the command and waits for its end. A program that cannot be started is an error with its errno
// (ENOENT for a missing program). A stop requested through `stop` (from any thread) ends the wait: the
// child is killed and waited for, and the run fails with ECANCELED; after a stop none is started. A child
// that had ended by then keeps its result.
[[nodiscard]] std::expected<Finished, std::error_code> run(const Command& command,
                                                           const std::stop_token& stop = {});
// The same, waiting at most `limit`: a child still running then goes to `reaper`, as it does at a stop
// (the run then fails with ECANCELED).
[[nodiscard]] std::expected<Finished, std::error_code> run(const Command& command,
                                                           std::chrono::milliseconds limit,
                                                           ChildAdopter& reaper,
                                                           const std::stop_token& stop = {});

// Starts the command without waiting; `reaper` reaps the child when it ends. `input` and captured streams
// need a waiting caller, so they are refused here (EINVAL), as is an empty argv.
[[nodiscard]] std::expected<pid_t, std::error_code> spawn_detached(const Command& command,
                                                                   ChildAdopter& reaper);

}  // namespace platform::process
