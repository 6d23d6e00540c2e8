#include "figures.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include <dirent.h>

namespace e2e {

std::string invoke_loop_script(std::string_view command) {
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

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;  // a loop that timed nothing (the page call failed) has no figure
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1) + 0.5)];
}

long tree_rss_kb(pid_t root) {
    std::vector<std::tuple<pid_t, pid_t, long>> processes;  // pid, parent, kB
    DIR* proc = ::opendir("/proc");
    while (dirent* entry = proc ? ::readdir(proc) : nullptr) {
        const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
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

}  // namespace e2e
