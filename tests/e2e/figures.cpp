/*
 * Builds the page script that times bridge calls, picks a percentile of the times, and reads
 * memory and CPU figures from /proc. The memory functions list the processes with their parents,
 * then grow a list from the root by appending the children of each entry, which reaches
 * descendants at any depth. Files are read one by one, so a total is not a snapshot of one
 * instant, and a process that ends before its files are read adds 0.
 */
#include "figures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <tuple>

#include <dirent.h>

namespace e2e {

std::string invoke_loop_script(std::string_view command) {
    // The command is pasted between single quotes without escaping, so it must hold no quote or
    // backslash. A call that rejects ends the loop and loses the times so far.
    return R"JS((async () => {
  const times = [];
  for (let i = 0; i < 1000; i++) {
    const t = performance.now();
    await window.__LUMENHAVEN_IPC__.invoke(')JS" +
           std::string(command) + R"JS(');
    times.push(performance.now() - t);
  }
  return times;
})())JS";
}

std::string invoke_loop_script(std::string_view command, std::string_view args_json, int count) {
    // The arguments are pasted as a script expression: command x with {"a":1} gives invoke('x',
    // {"a":1}).
    const std::string args = args_json.empty() ? std::string() : ", " + std::string(args_json);
    return R"JS((async () => {
  const times = [];
  for (let i = 0; i < )JS" +
           std::to_string(count) + R"JS(; i++) {
    const t = performance.now();
    await window.__LUMENHAVEN_IPC__.invoke(')JS" +
           std::string(command) + "'" + args + R"JS();
    times.push(performance.now() - t);
  }
  return times;
})())JS";
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;  // a loop that timed nothing (the page call failed) has no figure
    }
    std::sort(values.begin(), values.end());
    // Adding 0.5 before the cut rounds to the nearest index: four values at p 0.5 give 2.0, the
    // third value. With p at 1 the index is still the last one.
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

long tree_rss_kb(pid_t root) {
    std::vector<std::tuple<pid_t, pid_t, long>> processes;  // pid, parent, kB
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        // Names such as "self" convert to 0 and are skipped.
        if (pid <= 0) {
            continue;
        }
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string line;
        pid_t parent = 0;
        long kb = 0;
        while (std::getline(status, line)) {
            if (line.rfind("PPid:", 0) == 0) {
                parent = static_cast<pid_t>(std::stol(line.substr(5)));
            } else if (line.rfind("VmRSS:", 0) == 0) {
                kb = std::stol(line.substr(6));
            }
        }
        processes.emplace_back(pid, parent, kb);
    }
    if (proc) {
        ::closedir(proc);
    }
    std::vector<pid_t> tree{root};
    long total = 0;
    // Goes by index because the loop appends to the vector it walks, which would invalidate
    // iterators.
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent, kb] : processes) {
            if (pid == tree[i]) {
                total += kb;
            }
            if (parent == tree[i]) {
                tree.push_back(pid);
            }
        }
    }
    return total;
}

long cpu_ticks(const std::string& stat_path) {
    std::ifstream in(stat_path);
    std::string text;
    std::getline(in, text);
    // The name in parentheses may hold spaces and parentheses; the fields after the last ')' are fixed.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(close + 1));
    std::string field;
    long ticks = 0;
    // Counting starts at 3 because the pid and the name, fields 1 and 2, were cut off with the
    // parenthesis.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14 || i == 15) {  // utime, stime
            ticks += std::atol(field.c_str());
        }
    }
    return ticks;
}

namespace {

// The value of `field` ("Pss:") in a /proc file of "Name:   value kB" lines; 0 when absent.
long kb_field(const std::string& path, std::string_view field) {
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        // The colon in the field name matters: "Pss:" does not match a line starting "Pss_Anon:".
        if (line.rfind(field, 0) == 0) {
            return std::atol(line.c_str() + field.size());
        }
    }
    return 0;
}

std::vector<pid_t> descendants_and_self(pid_t root) {
    std::vector<std::pair<pid_t, pid_t>> processes;  // pid, parent
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        if (pid > 0) {
            processes.emplace_back(
                pid, static_cast<pid_t>(kb_field("/proc/" + std::to_string(pid) + "/status", "PPid:")));
        }
    }
    if (proc) {
        ::closedir(proc);
    }
    // The root is included without a check that it exists, so tree_memory returns at least one
    // entry, with zeros if the process is gone.
    std::vector<pid_t> tree{root};
    for (std::size_t i = 0; i < tree.size(); ++i) {
        for (const auto& [pid, parent] : processes) {
            if (parent == tree[i]) {
                tree.push_back(pid);
            }
        }
    }
    return tree;
}

}  // namespace

std::vector<ProcessMemory> tree_memory(pid_t root) {
    std::vector<ProcessMemory> out;
    for (const pid_t pid : descendants_and_self(root)) {
        const std::string base = "/proc/" + std::to_string(pid);
        ProcessMemory memory;
        memory.pid = pid;
        std::ifstream comm(base + "/comm");
        std::getline(comm, memory.name);
        memory.rss_kb = kb_field(base + "/status", "VmRSS:");
        memory.pss_kb = kb_field(base + "/smaps_rollup", "Pss:");
        out.push_back(std::move(memory));
    }
    return out;
}

long tree_pss_kb(pid_t root) {
    long total = 0;
    for (const auto& process : tree_memory(root)) {
        total += process.pss_kb;
    }
    return total;
}

}  // namespace e2e
