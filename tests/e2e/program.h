#pragma once
// Starts the real program as a child with its output in a log file, and waits for it with a bound.

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace e2e {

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
