#pragma once
// Starts the real program as a child with its output in a log file, and waits for it with a bound.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLeakCheckAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kLeakCheckAtExit = true;
#else
inline constexpr bool kLeakCheckAtExit = false;
#endif
#else
inline constexpr bool kLeakCheckAtExit = false;
#endif

// The quit the user is promised: from the signal to the process's end, 1.5 s.
inline constexpr std::chrono::milliseconds kQuitPromise{1500};
// What the tests allow for that quit. The AddressSanitizer build (the tests are built with the program's
// flags) ends each run with the leak check after main returns: a scan of the whole heap, the web engine's
// included, CPU work the normal build does not have (a quit with no daemon: 576 ms with the check, 228 ms
// without it, on quiet cores). With two busy loops on the same four cores of a busy machine, that build's
// quits were seen up to 3.9 s (during a locked database's busy wait). It gets four times the promise, 6 s:
// past that figure and still far below a bus's 25 s timeout; work that outlives the exit's own 5 s bound
// prints its message, which the runs check, and a shorter wait is caught by the normal build, which keeps
// the promise itself.
inline constexpr std::chrono::milliseconds kQuitLimit = kLeakCheckAtExit ? 4 * kQuitPromise : kQuitPromise;

class Program {
  public:
    // Starts `argv` (argv[0] is the program's path) with the test process's environment.
    Program(std::vector<std::string> argv, std::filesystem::path log);
    // Kills the program if it still runs.
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool running();
    // The exit code once the program ended within `limit`; -1 for a program that a signal ended; nothing
    // when it still runs.
    [[nodiscard]] std::optional<int> wait(std::chrono::milliseconds limit);
    void signal(int number) const;
    // What a signal that asks the program to quit came to: the exit code as wait() gives it (none when the
    // program still ran at the limit) and the time from the signal to the end seen.
    struct Quit {
        std::optional<int> status;
        std::chrono::milliseconds took;
    };
    // Sends `number` and waits up to `limit` for the program to end.
    [[nodiscard]] Quit quit(int number, std::chrono::milliseconds limit);
    [[nodiscard]] std::string log() const;

  private:
    pid_t pid_ = -1;
    std::optional<int> status_;
    std::filesystem::path log_;
};

}  // namespace e2e
