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
// The same for `count` calls with `args_json` (a JSON object's text, or empty for none).
[[nodiscard]] std::string invoke_loop_script(std::string_view command, std::string_view args_json, int count);

// The value at fraction `p` (0 to 1) of the sorted values, the nearest rank; 0 for no values.
[[nodiscard]] double percentile(std::vector<double> values, double p);

// Resident kilobytes of `root` and every process below it, read from /proc.
[[nodiscard]] long tree_rss_kb(pid_t root);

// Proportional set size in kilobytes of `root` and every process below it (/proc/PID/smaps_rollup): shared
// pages are split between the processes that map them, so the sum is what the tree costs the machine.
[[nodiscard]] long tree_pss_kb(pid_t root);

// User plus system clock ticks in a /proc stat file, of a process or of one of its threads; 0 when
// unreadable.
[[nodiscard]] long cpu_ticks(const std::string& stat_path);

// One process of a tree: its name (/proc/PID/comm), VmRSS and Pss.
struct ProcessMemory {
    pid_t pid = 0;
    std::string name;
    long rss_kb = 0;
    long pss_kb = 0;
};
[[nodiscard]] std::vector<ProcessMemory> tree_memory(pid_t root);

}  // namespace e2e
