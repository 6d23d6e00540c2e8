#pragma once
// What the bridge benchmarks measure the same way: the page's timed call loop, a percentile of its times,
// and the resident memory of a program with its web-engine processes.

#include <string>
#include <string_view>
#include <vector>

#include <sys/types.h>

namespace e2e {

// Page script: a promise of the round-trip times in milliseconds of 1,000 calls of `command`, one after
// another, through window.__LUMENHAVEN_IPC__.
[[nodiscard]] std::string invoke_loop_script(std::string_view command);

// The value at fraction `p` (0 to 1) of the sorted values, the nearest rank; 0 for no values.
[[nodiscard]] double percentile(std::vector<double> values, double p);

// Resident kilobytes of `root` and every process below it, read from /proc.
[[nodiscard]] long tree_rss_kb(pid_t root);

}  // namespace e2e
