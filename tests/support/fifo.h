#pragma once
// A FIFO where a file is expected, and a bounded call next to it. Opening a FIFO the usual way waits for
// its other end, so code that does so hangs; the tests run such code through returns_within, which frees
// the call when it is still waiting at the bound, so a failing test ends instead of hanging.

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/fd.h"

namespace test_support {

class Fifo {
  public:
    // Makes the FIFO (and its missing parent folders); fails the current test on error.
    explicit Fifo(std::filesystem::path path);
    Fifo(const Fifo&) = delete;
    Fifo& operator=(const Fifo&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const { return path_; }

    // Opens a read end without waiting and keeps it: a writer's open then goes through, and what it writes
    // stays in the FIFO for read_waiting().
    void open_reader();
    // What writers put in since open_reader() (empty when nothing, or no reader end is open).
    [[nodiscard]] std::string read_waiting() const;
    // Lets everyone who waits to open it go on: a reader reads an end of file, a writer finds the read end
    // that this opens and keeps.
    void release_waiters();

  private:
    std::filesystem::path path_;
    platform::Fd reader_;
};

// Runs `call` on a thread of its own; true when it returned within `bound`. Otherwise calls `free` (which
// must let the call return), waits for the call and gives false.
[[nodiscard]] bool returns_within(std::chrono::milliseconds bound, const std::function<void()>& call,
                                  const std::function<void()>& free);

}  // namespace test_support
