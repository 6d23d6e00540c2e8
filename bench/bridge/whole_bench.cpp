// Figures of the whole program beside a bare Qt web engine window started with the same flags: cold start
// to the first gate's paint, warm start to the Library list of 5,000 cached games, the proportional memory
// of every process of each tree (at the first gate, with the list, with covers, in the Lounge), idle CPU
// of the bare window and of the program with the Library shown, before and after the page loses the focus
// (each process's part), round trips through the real bridge, and the Library's render figures in the real
// engine: search keystrokes, sort changes, the covers view, and the first rows and tiles painted after a
// reload, seen by a script added to each new document, and the Lounge's (lounge_figures.h). Every figure
// comes from the page's own clocks (paint timing, performance.now) or /proc; the program has no timing
// hooks. Runs in the private network with a private keyring, against the road's loopback fakes. Usage:
// lumenhaven_whole_bench [RUNS] [--start] (only the cold starts and the memory at the first gate)
#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

#include "cdp_client.h"
#include "figures.h"
#include "free_port.h"
#include "lounge_figures.h"
#include "page_driver.h"
#include "private_network.h"
#include "program.h"
#include "program_fixture.h"
#include "support/curl_global.h"
#include "support/fake_openid.h"
#include "support/fake_steam.h"
#include "support/road_scenario.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::FakeSteam;

struct Stats {
    std::vector<double> values;
    void print(const char* what) const {
        std::printf("%s: median %.0f ms (", what, e2e::percentile(values, 0.5));
        for (std::size_t i = 0; i < values.size(); ++i) {
            std::printf(i == 0 ? "%.0f" : ", %.0f", values[i]);
        }
        std::printf(")\n");
    }
};

double epoch_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The render time of the page's largest contentful paint of an element still in the document, on the epoch
// clock (ms); 0 if none. The program's loading screen, which the first gate replaces, does not count.
double largest_paint_epoch_ms(e2e::CdpClient& cdp) {
    const auto answer = cdp.evaluate(R"JS(new Promise(done => {
  new PerformanceObserver(list => {
    const shown = list.getEntries().filter((e) => e.element && e.element.isConnected);
    const last = shown[shown.length - 1];
    if (last) done(performance.timeOrigin + (last.renderTime || last.startTime));
  }).observe({type: 'largest-contentful-paint', buffered: true});
  setTimeout(() => done(0), 3000);
}))JS",
                                     10s);
    return answer.ok && answer.value.is_number() ? answer.value.get<double>() : 0.0;
}

// When the page's navigation started, on the epoch clock (ms).
double time_origin_epoch_ms(e2e::CdpClient& cdp) {
    const auto answer = cdp.evaluate("performance.timeOrigin", 10s);
    return answer.ok && answer.value.is_number() ? answer.value.get<double>() : 0.0;
}

// Milestones of a page's own start, from the navigation's start (ms): its document received, the HTML
// parsed, the document's scripts run, the first paint (the background), the first contentful paint (the
// program's "Loading" status, or the bare window's heading) and the largest paint. Resource timing lists no
// file of a custom scheme, so the entry script's own arrival is not among them.
struct PageStart {
    static constexpr std::array<std::pair<const char*, const char*>, 6> kMilestones{{
        {"document", "its document received"},
        {"parsed", "the HTML parsed"},
        {"run", "the document's scripts run"},
        {"paint", "the first paint"},
        {"contentful", "the first contentful paint"},
        {"largest", "the largest paint"},
    }};
    std::array<Stats, kMilestones.size()> stats;

    void add(e2e::CdpClient& cdp, double largest_epoch_ms) {
        const auto marks = cdp.evaluate(R"JS((() => {
  const navigation = performance.getEntriesByType('navigation')[0];
  const paint = (name) => performance.getEntriesByType('paint').find((e) => e.name === name)?.startTime ?? 0;
  return {document: navigation ? navigation.responseEnd : 0, parsed: navigation ? navigation.domInteractive : 0,
          run: navigation ? navigation.domContentLoadedEventEnd : 0, paint: paint('first-paint'),
          contentful: paint('first-contentful-paint'), origin: performance.timeOrigin};
})())JS",
                                        10s);
        if (!marks.ok || !marks.value.is_object()) {
            return;
        }
        for (std::size_t i = 0; i + 1 < kMilestones.size(); ++i) {
            stats[i].values.push_back(marks.value.value(kMilestones[i].first, 0.0));
        }
        stats.back().values.push_back(largest_epoch_ms - marks.value.value("origin", 0.0));
    }
    void print(const char* who) const {
        for (std::size_t i = 0; i < kMilestones.size(); ++i) {
            stats[i].print(
                ("    navigation to " + std::string(kMilestones[i].second) + " (" + who + ")").c_str());
        }
    }
};

bool poll(e2e::CdpClient& cdp, const std::string& condition, std::chrono::milliseconds limit,
          std::chrono::milliseconds every = 5ms) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        const auto answer = cdp.evaluate("Boolean(" + condition + ")", 10s);
        if (answer.ok && answer.value == true) {
            return true;
        }
        std::this_thread::sleep_for(every);
    }
    return false;
}

std::optional<std::string> target_of(std::uint16_t port, e2e::Program& program, const std::string& prefix) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (std::chrono::steady_clock::now() < deadline && program.running()) {
        if (auto target = e2e::find_page_target(port, prefix)) {
            return target;
        }
        std::this_thread::sleep_for(5ms);
    }
    return std::nullopt;
}

// The CPU time (ns) and the number of times it was given the CPU of each thread of a tree, from the
// scheduler's own accounts (/proc/<pid>/task/<tid>/schedstat), with the thread's process and name: clock
// ticks are too coarse for a thread that wakes for a millisecond every few seconds.
struct ThreadTime {
    pid_t tid = 0;
    pid_t pid = 0;
    std::string process;
    std::string thread;
    long long ns = 0;
    long long runs = 0;
};

std::string first_line(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::map<pid_t, ThreadTime> cpu_time_by_thread(pid_t root) {
    std::map<pid_t, ThreadTime> threads;
    for (const auto& process : e2e::tree_memory(root)) {
        const auto tasks = "/proc/" + std::to_string(process.pid) + "/task";
        std::error_code error;
        for (const auto& task : fs::directory_iterator(tasks, error)) {
            const auto tid = static_cast<pid_t>(std::atol(task.path().filename().c_str()));
            ThreadTime time{tid, process.pid, process.name, first_line(task.path() / "comm")};
            std::ifstream schedstat(task.path() / "schedstat");
            long long waited = 0;
            schedstat >> time.ns >> waited >> time.runs;
            threads[tid] = std::move(time);
        }
    }
    return threads;
}

// The tree's CPU over `span` as a share of one core, with the part of the threads that used the most and
// how often each woke, so the work shows. Returns the tree's share.
double print_idle_cpu(const char* what, pid_t root, std::chrono::seconds span) {
    constexpr std::size_t kShown = 12;
    const auto before = cpu_time_by_thread(root);
    std::this_thread::sleep_for(span);
    const auto after = cpu_time_by_thread(root);
    const double share = 100.0 / 1e9 / static_cast<double>(span.count());
    long long total = 0;
    std::vector<ThreadTime> busy;
    for (const auto& [tid, now] : after) {
        const auto was = before.find(tid);
        ThreadTime used = now;
        if (was != before.end()) {
            used.ns -= was->second.ns;
            used.runs -= was->second.runs;
        }
        total += used.ns;
        if (used.ns > 0) {
            busy.push_back(std::move(used));
        }
    }
    std::printf("idle CPU of the whole tree over %lld s, %s: %.3f %% of one core\n",
                static_cast<long long>(span.count()), what, share * static_cast<double>(total));
    std::sort(busy.begin(), busy.end(), [](const auto& a, const auto& b) { return a.ns > b.ns; });
    busy.resize(std::min(busy.size(), kShown));
    for (const auto& thread : busy) {
        // The process's main thread (its id is the process's) is the GUI thread of the program and the
        // renderer's JavaScript thread.
        std::printf("    %-18s pid %-7d thread %-7d %-18s %.3f %%, %lld wake-ups\n", thread.process.c_str(),
                    thread.pid, thread.tid, (thread.tid == thread.pid ? "(main)" : thread.thread.c_str()),
                    share * static_cast<double>(thread.ns), thread.runs);
    }
    return share * static_cast<double>(total);
}

// Counts the page's calls to the program by command name from here on, at the web channel's transport
// (the bridge's global is frozen), so the idle figures say which of the page's timers reach the program.
constexpr const char* kCountPageCalls = R"JS((() => {
  const transport = window.qt && qt.webChannelTransport;
  if (!transport) return false;
  if (!window.__pageCalls) {
    const send = transport.send.bind(transport);
    transport.send = (message) => {
      try {
        const args = JSON.parse(message).args;
        if (Array.isArray(args) && typeof args[2] === 'string') {
          window.__pageCalls[args[2]] = (window.__pageCalls[args[2]] || 0) + 1;
        }
      } catch (e) {}
      send(message);
    };
  }
  window.__pageCalls = {};
  return true;
})())JS";

void print_page_calls(e2e::CdpClient& cdp) {
    const auto calls = cdp.evaluate("JSON.stringify(window.__pageCalls || null)", 10s);
    std::printf("    the page's calls to the program: %s\n",
                calls.ok && calls.value.is_string() ? calls.value.get<std::string>().c_str() : "unknown");
}

void print_memory(const char* what, pid_t root, e2e::CdpClient* cdp) {
    const auto processes = e2e::tree_memory(root);
    long pss = 0;
    long rss = 0;
    for (const auto& p : processes) {
        pss += p.pss_kb;
        rss += p.rss_kb;
    }
    std::printf("%s: PSS %.1f MB, summed VmRSS %.1f MB, %zu processes\n", what, pss / 1024.0, rss / 1024.0,
                processes.size());
    for (const auto& p : processes) {
        std::printf("    %-18s pid %-7d PSS %7.1f MB  RSS %7.1f MB\n", p.name.c_str(), p.pid,
                    p.pss_kb / 1024.0, p.rss_kb / 1024.0);
    }
    if (cdp != nullptr) {
        const auto heap = cdp->call("Runtime.getHeapUsage", nlohmann::json::object(), 10s);
        if (heap.ok) {
            std::printf("    page JS heap: used %.1f MB of %.1f MB\n",
                        heap.value.value("usedSize", 0.0) / 1e6, heap.value.value("totalSize", 0.0) / 1e6);
        }
    }
}

// Added to each new document: when the first of the Library's rows or cover tiles has been painted (two
// animation frames after the mutation that added it), on the page's clock from the navigation's start.
constexpr const char* kRenderProbe = R"JS((() => {
  const painted = window.__renderProbe = {};
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const observer = new MutationObserver(() => {
    const selector = ['.game-row', '.cover-tile'].find((s) => document.querySelector(s) !== null);
    if (!selector) return;
    observer.disconnect();
    frame().then(frame).then(() => { painted[selector] = performance.now(); });
  });
  observer.observe(document, {childList: true, subtree: true});
})();)JS";

// An async page script around `body`, which may await `afterPaint(ready)`: the time after the frame that
// follows `ready()` turning true, where the frame counts as painted once the next task after its animation
// frame runs. The page's benchmark in chromium (ui/e2e/library.bench.mjs) times its interactions the same
// way, so the two engines' figures compare.
std::string timed_in_page(std::string_view body) {
    return std::string(R"JS((async () => {
  const afterPaint = (ready) => new Promise((resolve) => {
    const check = () => {
      if (!ready()) return requestAnimationFrame(check);
      requestAnimationFrame(() => setTimeout(() => resolve(performance.now()), 0));
    };
    check();
  });)JS") +
           std::string(body) + "\n})()";
}

// Twenty search keystrokes, typed and taken back as a user does, the search emptied twice.
constexpr std::string_view kSearchKeystrokes = R"JS(
  const input = document.querySelector('input[type=search]');
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set;
  const times = [];
  for (const text of ['p', 'po', 'por', 'port', 'porta', 'portal', 'porta', 'port', 'por', 'po', 'p', '', 'q',
                      'qu', 'que', 'ques', 'quest', 'ques', 'qu', '']) {
    const t = performance.now();
    setValue.call(input, text);
    input.dispatchEvent(new Event('input', {bubbles: true}));
    times.push((await afterPaint(() => true)) - t);
  }
  return times;)JS";

// Twenty sort changes from the menu, each timed from the item's click until the toolbar shows the new order.
constexpr std::string_view kSortChanges = R"JS(
  const order = ['Last played', 'Playtime', 'Name'];
  const times = [];
  for (let i = 0; i < 20; i++) {
    const label = order[i % 3];
    document.querySelector('.library-toolbar button[aria-label^="Sort by "]').click();
    let item;
    await afterPaint(() => (item = [...document.querySelectorAll('[role=menuitemradio]')].find((n) => n.textContent.startsWith(label))));
    const t = performance.now();
    item.click();
    times.push((await afterPaint(() => document.querySelector(`button[aria-label="Sort by ${label}"]`) !== null)) - t);
  }
  return times;)JS";

// Reloads the page `runs` times and collects when the first `selector` element was painted after each.
Stats reload_first_paints(e2e::CdpClient& cdp, const std::string& selector, int runs) {
    Stats stats;
    const std::string painted = "window.__renderProbe && window.__renderProbe['" + selector + "']";
    for (int i = 0; i < runs; ++i) {
        // The old document must not answer for the new one.
        [[maybe_unused]] const auto cleared = cdp.evaluate("window.__renderProbe = null, true", 10s);
        if (!cdp.call("Page.reload", nlohmann::json::object(), 30s).ok || !poll(cdp, painted, 120s, 20ms)) {
            std::printf("reload %d: %s was not painted\n", i + 1, selector.c_str());
            break;
        }
        stats.values.push_back(cdp.evaluate(painted, 10s).value.get<double>());
    }
    return stats;
}

// Median and p95 of a page's list of times.
void print_times(const char* what, const e2e::CdpClient::Evaluated& answer, const char* aim) {
    if (!answer.ok || !answer.value.is_array() || answer.value.empty()) {
        std::printf("%s: failed: %s\n", what, answer.value.dump().c_str());
        return;
    }
    const auto values = answer.value.get<std::vector<double>>();
    std::printf("%s, %zu changes: median %.1f ms, p95 %.1f ms%s\n", what, values.size(),
                e2e::percentile(values, 0.5), e2e::percentile(values, 0.95), aim);
}

void round_trips(e2e::CdpClient& cdp, const char* command, const std::string& args, int count,
                 const char* aim = "") {
    const auto times = cdp.evaluate(e2e::invoke_loop_script(command, args, count), 600s);
    if (!times.ok || !times.value.is_array() || times.value.empty()) {
        std::printf("%s round trips failed: %s\n", command, times.value.dump().c_str());
        return;
    }
    const auto values = times.value.get<std::vector<double>>();
    std::printf("%s round trip through the bridge, %zu calls: median %.3f ms, p99 %.3f ms%s\n", command,
                values.size(), e2e::percentile(values, 0.5), e2e::percentile(values, 0.99), aim);
}

}  // namespace

int main(int argc, char** argv) {
    // LUMENHAVEN_BENCH_IDLE_ONLY=1: one cold start of each and one warm run, ending after the idle figures.
    const bool idle_only = std::getenv("LUMENHAVEN_BENCH_IDLE_ONLY") != nullptr;
    const int runs = idle_only ? 1 : argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    const bool start_only = argc > 2 && std::string_view(argv[2]) == "--start";
    if (!e2e::network_is_private()) {
        std::fprintf(stderr, "%s\n", e2e::kPrivateNetworkNeeded);
        return 77;
    }
    if (!e2e::keyring_is_private()) {
        std::fprintf(stderr, "%s\n", e2e::kKeyringNeeded);
        return 77;
    }
    test_support::CurlGlobal curl;
    std::printf("load before: ");
    std::fflush(stdout);
    [[maybe_unused]] const int shown = std::system("cat /proc/loadavg");

    // The bare window's page: one heading, as the first gate's largest text is.
    const fs::path page_dir = test_support::make_temp_dir("lumenhaven-bare");
    test_support::write_file(page_dir / "index.html",
                             "<!doctype html><html><head><meta charset=utf-8><title>bare</title></head>"
                             "<body style='background:#0b1220;color:#fff;font:16px sans-serif'>"
                             "<h1>Welcome to Lumenhaven</h1></body></html>");

    // Cold starts, interleaved: the program from a fresh home to its first gate painted, and the bare window
    // to its heading painted.
    Stats program_cold;
    Stats bare_cold;
    // The part of each cold start before the page's navigation began: the process, its engine and its set-up.
    Stats program_navigation;
    PageStart page_start;
    Stats bare_navigation;
    PageStart bare_start;
    long gate_pss = 0;
    long bare_pss = 0;
    double bare_idle = 0;
    for (int i = 0; i < runs; ++i) {
        {
            test_support::TempHome home;
            const auto port = e2e::free_port();
            e2e::prepare_program_home(home, port);
            const double spawned = epoch_ms();
            e2e::Program program({LUMENHAVEN_PROGRAM}, home.root() / "cold.log");
            e2e::CdpClient cdp;
            const auto target = target_of(port, program, "lumenhaven://localhost/");
            if (!target || !cdp.connect(*target, 30s) ||
                !poll(cdp,
                      "[...document.querySelectorAll('h1')].some(h => h.textContent === 'Welcome to "
                      "Lumenhaven')",
                      120s)) {
                std::fprintf(stderr, "the program's first gate did not show:\n%s\n", program.log().c_str());
                return 1;
            }
            const double painted = largest_paint_epoch_ms(cdp);
            program_cold.values.push_back(painted - spawned);
            program_navigation.values.push_back(time_origin_epoch_ms(cdp) - spawned);
            page_start.add(cdp, painted);
            if (i == 0) {
                std::this_thread::sleep_for(10s);
                print_memory("program at the first gate, 10 s idle", program.pid(), &cdp);
                gate_pss = e2e::tree_pss_kb(program.pid());
            }
            program.signal(SIGTERM);
            [[maybe_unused]] const auto code = program.wait(60s);
        }
        {
            test_support::TempHome home;
            const auto port = e2e::free_port();
            e2e::prepare_program_home(home, port);
            const double spawned = epoch_ms();
            e2e::Program bare({LUMENHAVEN_BARE_WINDOW, (page_dir / "index.html").string()},
                              home.root() / "bare.log");
            e2e::CdpClient cdp;
            const auto target = target_of(port, bare, "file://");
            if (!target || !cdp.connect(*target, 30s) ||
                !poll(cdp, "document.readyState === 'complete'", 120s)) {
                std::fprintf(stderr, "the bare window did not load:\n%s\n", bare.log().c_str());
                return 1;
            }
            const double painted = largest_paint_epoch_ms(cdp);
            bare_cold.values.push_back(painted - spawned);
            bare_navigation.values.push_back(time_origin_epoch_ms(cdp) - spawned);
            bare_start.add(cdp, painted);
            if (i == 0) {
                std::this_thread::sleep_for(10s);
                print_memory("bare web engine window, 10 s idle", bare.pid(), &cdp);
                bare_pss = e2e::tree_pss_kb(bare.pid());
                if (!start_only) {
                    bare_idle = print_idle_cpu("bare web engine window", bare.pid(), 60s);
                }
            }
            bare.signal(SIGTERM);
            [[maybe_unused]] const auto code = bare.wait(60s);
        }
    }
    program_cold.print("cold start, spawn to the first gate's largest paint (program)");
    bare_cold.print("cold start, spawn to the heading's largest paint (bare window)");
    program_navigation.print("of which spawn to the navigation's start (program)");
    bare_navigation.print("of which spawn to the navigation's start (bare window)");
    page_start.print("program");
    bare_start.print("bare window");
    std::printf("cold start ratio program / bare: %.2fx (aim at most 1.15x, at most 600 ms)\n",
                e2e::percentile(program_cold.values, 0.5) / e2e::percentile(bare_cold.values, 0.5));
    std::printf("PSS at the first gate, program / bare: %.2fx (aim at most 1.15x)\n",
                static_cast<double>(gate_pss) / static_cast<double>(std::max(1L, bare_pss)));
    if (start_only) {
        std::printf("load after: ");
        std::fflush(stdout);
        [[maybe_unused]] const int shown_start = std::system("cat /proc/loadavg");
        return 0;
    }

    // A signed-in user with 5,000 games in the cache.
    const auto scenario = test_support::make_road_scenario();
    FakeSteam steam;
    test_support::FakeOpenId openid;
    steam.players(test_support::road_players(scenario));
    steam.store_catalogue(test_support::road_store_items(scenario));
    steam.libraries(
        {{scenario.user_id, {.status = 200, .body = test_support::road_user_games_body(scenario)}}});
    test_support::TempHome home;
    const auto port = e2e::free_port();
    e2e::prepare_program_home(home, port);
    const auto folder = test_support::write_road_steam_folder(scenario, home.home(), std::time(nullptr));
    e2e::point_at(home, e2e::kSteamEndpoints, steam.server().url());
    e2e::point_at(home, runtime::Endpoint::steam_openid, openid.base());
    const std::string all =
        "'" + std::to_string(scenario.games.size()) + " of " + std::to_string(scenario.games.size()) + "'";
    const std::string list_shown = "document.querySelector('.library-count')?.textContent === " + all +
                                   " && document.querySelector('.game-row:not([hidden])') !== null";
    {
        e2e::Program program({LUMENHAVEN_PROGRAM}, home.root() / "setup.log");
        e2e::CdpClient cdp;
        if (!e2e::attach_page(cdp, program, port)) {
            std::fprintf(stderr, "setup run did not start:\n%s\n", program.log().c_str());
            return 1;
        }
        const auto call = [&](const std::string& script) {
            auto answer = cdp.evaluate(script, 60s);
            if (!answer.ok) {
                std::fprintf(stderr, "setup call failed: %s: %s\n", script.c_str(),
                             answer.value.dump().c_str());
            }
            return answer;
        };
        call("window.__LUMENHAVEN_IPC__.invoke('api_key_set', {key: 'BENCHKEY'})");
        const auto login = call("window.__LUMENHAVEN_IPC__.invoke('auth_sign_in_start')");
        if (!login.ok || !login.value.is_string()) {
            std::fprintf(stderr, "sign-in did not start: %s\n", login.value.dump().c_str());
            return 1;
        }
        [[maybe_unused]] const auto page = e2e::browse_url(login.value.get<std::string>());
        call("window.__LUMENHAVEN_IPC__.invoke('settings_set', {key: 'onboarding_completed', value: '1'})");
        // The page read its gates before these calls; a reload reads them again and lands on the frame.
        call("location.reload(), true");
        std::this_thread::sleep_for(1s);
        if (!poll(cdp, list_shown, 120s, 200ms)) {
            const auto page_text = cdp.evaluate("document.body.innerText.slice(0, 600)", 10s);
            std::fprintf(stderr, "the library did not load in the setup run; the page shows:\n%s\n",
                         page_text.value.dump().c_str());
            return 1;
        }
        program.signal(SIGTERM);
        [[maybe_unused]] const auto code = program.wait(60s);
    }

    Stats warm;
    for (int i = 0; i < runs; ++i) {
        const auto spawned = std::chrono::steady_clock::now();
        e2e::Program program({LUMENHAVEN_PROGRAM}, home.root() / "warm.log");
        e2e::CdpClient cdp;
        const auto target = target_of(port, program, "lumenhaven://localhost/");
        if (!target || !cdp.connect(*target, 30s) || !poll(cdp, list_shown, 120s)) {
            std::fprintf(stderr, "warm start did not show the list:\n%s\n", program.log().c_str());
            return 1;
        }
        warm.values.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - spawned).count());
        if (i + 1 < runs) {
            program.signal(SIGTERM);
            [[maybe_unused]] const auto code = program.wait(60s);
            continue;
        }

        // The last warm run stays for the idle and interactive figures.
        std::this_thread::sleep_for(30s);
        print_memory("program with 5,000 games listed, 30 s idle", program.pid(), &cdp);
        const long list_pss = e2e::tree_pss_kb(program.pid());
        // The page listens for gamepads only while it has the focus and is visible: say which held here.
        const auto attention =
            cdp.evaluate("`focus ${document.hasFocus()}, visibility ${document.visibilityState}`", 10s);
        std::printf("page during the idle minute: %s\n", attention.ok && attention.value.is_string()
                                                             ? attention.value.get<std::string>().c_str()
                                                             : "unknown");
        [[maybe_unused]] const auto counting = cdp.evaluate(kCountPageCalls, 10s);
        print_idle_cpu("program, Library shown (aim < 0.3 % focused)", program.pid(), 60s);
        print_page_calls(cdp);
        // The offscreen platform has no other window to take the focus: the page is told it lost it, as a
        // window that another takes the focus from is, and the same minute is measured again.
        const auto blurred =
            cdp.evaluate("window.dispatchEvent(new Event('blur')), document.visibilityState", 10s);
        std::printf(
            "after a blur event on the page's window (visibility %s):\n",
            blurred.ok && blurred.value.is_string() ? blurred.value.get<std::string>().c_str() : "unknown");
        [[maybe_unused]] const auto recounting = cdp.evaluate(kCountPageCalls, 10s);
        const double unfocused =
            print_idle_cpu("program, Library shown, the page's focus lost (aim <= 1.5x the bare window)",
                           program.pid(), 60s);
        print_page_calls(cdp);
        std::printf("idle CPU, program without the focus / bare window: %.1fx\n",
                    unfocused / std::max(bare_idle, 0.001));
        // The page takes the focus back as it does when the window is activated again.
        [[maybe_unused]] const auto refocused = cdp.evaluate("window.dispatchEvent(new Event('focus'))", 10s);
        if (idle_only) {
            program.signal(SIGTERM);
            [[maybe_unused]] const auto code = program.wait(60s);
            return 0;
        }

        round_trips(cdp, "ping", "", 1000);
        [[maybe_unused]] const auto first =
            cdp.evaluate("window.__LUMENHAVEN_IPC__.invoke('api_key_status')", 10s);
        round_trips(cdp, "api_key_status", "", 1000);
        round_trips(cdp, "library_get", "{forceRefresh: false}", 50,
                    " (5,000 cached games; aim median <= 12 ms)");
        const auto parse = cdp.evaluate(R"JS((async () => {
  const text = JSON.stringify(await window.__LUMENHAVEN_IPC__.invoke('library_get', {forceRefresh: false}));
  const times = [];
  for (let i = 0; i < 50; i++) { const t = performance.now(); JSON.parse(text); times.push(performance.now() - t); }
  times.sort((a, b) => a - b);
  return {bytes: text.length, median: times[25]};
})())JS",
                                        60s);
        if (parse.ok) {
            std::printf(
                "library_get answer: %.0f chars of JSON; the page's JSON.parse of it: median %.2f ms\n",
                parse.value.value("bytes", 0.0), parse.value.value("median", 0.0));
        }

        // Search keystrokes in the real engine: the time from the field's change to the count's new text and
        // two animation frames after it.
        print_times("search keystroke to the list painted",
                    cdp.evaluate(timed_in_page(kSearchKeystrokes), 120s), " (aim p95 < 100 ms)");
        print_times("sort change to the list painted", cdp.evaluate(timed_in_page(kSortChanges), 120s), "");
        if (!cdp.add_script_on_new_document(kRenderProbe, 10s)) {
            std::printf("the render probe could not be added\n");
        }
        reload_first_paints(cdp, ".game-row", runs)
            .print("reload to the list's first rows painted (aim under 400 ms from the data)");

        // Covers: from the click to the first tiles painted.
        const auto covers = cdp.evaluate(R"JS((async () => {
  const button = [...document.querySelectorAll('[role=group][aria-label=View] button')].find(b => b.textContent.includes('Covers'));
  const t = performance.now();
  button.click();
  const frame = () => new Promise(r => requestAnimationFrame(r));
  while (!document.querySelector('.cover-tile:not([hidden])')) await frame();
  await frame(); await frame();
  return performance.now() - t;
})())JS",
                                         60s);
        std::printf("list to covers view painted: %s ms\n", covers.value.dump().c_str());
        reload_first_paints(cdp, ".cover-tile", runs)
            .print("reload to the covers' first tiles painted, from navigation (aim at most 250 ms)");
        std::this_thread::sleep_for(30s);
        print_memory("program in the covers view, 30 s idle", program.pid(), &cdp);
        const long covers_pss = e2e::tree_pss_kb(program.pid());
        e2e::PageDriver page(cdp, home.root(), "bench");
        if (page.install() && bench::lounge_figures(cdp, page, runs)) {
            std::this_thread::sleep_for(30s);
            print_memory("program in the Lounge, 30 s idle", program.pid(), &cdp);
        }
        std::printf("PSS with 5,000 games listed, program / bare window: %.2fx (aim at most 1.3x)\n",
                    static_cast<double>(list_pss) / static_cast<double>(std::max(1L, bare_pss)));
        std::printf("PSS in the covers view, program / bare window: %.2fx (aim at most 1.4x)\n",
                    static_cast<double>(covers_pss) / static_cast<double>(std::max(1L, bare_pss)));
        program.signal(SIGTERM);
        [[maybe_unused]] const auto code = program.wait(60s);
    }
    warm.print("warm start, spawn to 5,000 cached games listed (polled every 5 ms)");
    std::printf("load after: ");
    std::fflush(stdout);
    [[maybe_unused]] const int shown_after = std::system("cat /proc/loadavg");
    std::error_code ignored;
    fs::remove_all(page_dir, ignored);
    return 0;
}
