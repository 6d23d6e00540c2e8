/*
 * Keeps a mark for each thread and aborts when a marked thread reports a blocking call. The mark
 * is tested before the switch, so unmarked threads return without reading the environment, and a
 * later change to the variable has no effect.
 */
#include "platform/blocking.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace platform::blocking {

namespace {

thread_local bool forbidden = false;

// Read once: the environment is the process's own from its start.
bool check_on() {
    static const bool on = [] {
        const char* value = std::getenv("LUMENHAVEN_CHECK_BLOCKING");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return on;
}

}  // namespace

void forbid_on_this_thread() noexcept {
    forbidden = true;
}

void check(std::string_view call) noexcept {
    if (!forbidden || !check_on()) {
        return;
    }
    const std::string line = "blocking call on an io thread: " + std::string(call) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    std::abort();
}

}  // namespace platform::blocking
