/*
 * Times the Lounge with scripts that run inside the page, so the DevTools round trip is not part
 * of the figures. For an opening, a script first installs a key listener, then F11 is pressed
 * through the page driver, and the result is read back from window.__loungeOpened. The theme
 * script instead returns its results as one array. It needs the Lounge to be open already, which
 * is why time_openings runs first and leaves the layer up after its last run.
 */
#include "lounge_figures.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "figures.h"

namespace bench {
namespace {

using namespace std::chrono_literals;

// Page script: notes when F11 goes down and when, after it, a theme's screen is in the layer and a frame has
// been painted with it.
constexpr const char* kWatchOpening = R"JS((() => {
  window.__loungeOpened = null;
  let pressed = null;
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const onKey = (e) => {
    if (e.key !== 'F11') return;
    removeEventListener('keydown', onKey, true);
    pressed = performance.now();
    const seen = new MutationObserver(async () => {
      if (!document.querySelector('.lounge-layer .lounge-screen')) return;
      seen.disconnect();
      await frame();
      window.__loungeOpened = performance.now() - pressed;
    });
    seen.observe(document.body, {childList: true, subtree: true});
  };
  addEventListener('keydown', onKey, true);
  return true;
})())JS";

// Page script: switches through the four themes with the menu's theme item and steps the focus 40 times in
// each, as the headless benchmark does; gives each theme's first paint and step times.
constexpr const char* kThemes = R"JS((async () => {
  const focusOf = {
    'grid-theme': ['.grid-tile.focused', 'ArrowRight'],
    'mediabar-theme': ['.mediabar-entry.focused', 'ArrowDown'],
    'shelf-theme': ['.shelf-case.focused', 'ArrowRight'],
    'bookshelf-theme': ['.book.pulled', 'ArrowRight'],
  };
  const key = (k) => document.dispatchEvent(new KeyboardEvent('keydown', {key: k, bubbles: true, cancelable: true}));
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  const until = async (test) => { for (let i = 0; i < 1200 && !test(); i++) await frame(); return test(); };
  const themeOf = () => Object.keys(focusOf).find((c) => document.querySelector('.lounge-screen.' + c));
  const out = [];
  for (let n = 0; n < 4; n++) {
    const from = themeOf();
    key('m');
    const item = () => [...document.querySelectorAll('[role=menuitem]')].find((b) => /^Theme: /.test(b.textContent));
    if (!(await until(item))) throw new Error('no theme item in the menu');
    const t0 = performance.now();
    item().click();
    if (!(await until(() => themeOf() && themeOf() !== from))) throw new Error('the theme did not change');
    await frame();
    const paint = performance.now() - t0;
    const theme = themeOf();
    key('Escape');
    await until(() => !document.querySelector('[role=menu]'));
    await new Promise((r) => setTimeout(r, 500));
    const [focused, k] = focusOf[theme];
    const steps = [];
    // From the key to the frame after the focus moved in the document, seen as it happens, not a frame late.
    const step = () => new Promise((resolve) => {
      const before = document.querySelector(focused);
      const t = performance.now();
      const seen = new MutationObserver(() => {
        if (document.querySelector(focused) === before) return;
        seen.disconnect();
        clearTimeout(stuck);
        requestAnimationFrame(() => resolve(performance.now() - t));
      });
      const stuck = setTimeout(() => (seen.disconnect(), resolve(null)), 5000);
      seen.observe(document.body, {attributes: true, childList: true, subtree: true});
      key(k);
    });
    for (let i = 0; i < 40; i++) {
      const ms = await step();
      if (ms === null) break;
      steps.push(ms);
    }
    out.push({theme, paint, steps});
  }
  return out;
})())JS";

// Prints the median followed by the single values in run order, so that a slow first run stays
// visible: 420, 180 and 190 give "median 190 ms (420, 180, 190)".
void print_runs(const char* what, const std::vector<double>& values) {
    std::printf("%s: median %.0f ms (", what, e2e::percentile(values, 0.5));
    for (std::size_t i = 0; i < values.size(); ++i) {
        std::printf(i == 0 ? "%.0f" : ", %.0f", values[i]);
    }
    std::printf(")\n");
}

// F11 to the Lounge painted; the first opening also loads the Lounge's code.
bool time_openings(e2e::CdpClient& cdp, e2e::PageDriver& page, int runs) {
    std::vector<double> opened;
    for (int i = 0; i < runs; ++i) {
        // The order matters. The script sets window.__loungeOpened to null, so the wait cannot end
        // on the time of an earlier run, and its listener has to be in place before F11 goes down.
        // The listener removes itself at that key press, so the closing F11 below is not timed and
        // each run installs a new one.
        if (!cdp.evaluate(kWatchOpening, 10s).ok || !page.press("F11") ||
            !page.wait_until("window.__loungeOpened !== null", 30s)) {
            // A failed run gives up the whole series, and times already collected are not printed.
            return false;
        }
        // The wait ended on a value other than null, and the script stores nothing but a number
        // there, so the conversion holds.
        opened.push_back(cdp.evaluate("window.__loungeOpened", 10s).value.get<double>());
        // Closes the layer after every run but the last: with three runs, i = 2 gives 3 < 3, and
        // the Lounge stays open for the theme script.
        if (i + 1 < runs) {
            // Waits until the layer has left the document, because the next run's observer looks
            // for a screen inside it and could otherwise take the old one for the new.
            if (!page.press("F11") ||
                !page.wait_until("document.querySelector('.lounge-layer') === null", 30s)) {
                return false;
            }
            std::this_thread::sleep_for(1s);
        }
    }
    print_runs("F11 to the Lounge painted (aim under 300 ms; the first run loads its code)", opened);
    return true;
}

}  // namespace

// The result tells only whether the Lounge opened. A theme script that fails is reported in the
// output and still gives true.
bool lounge_figures(e2e::CdpClient& cdp, e2e::PageDriver& page, int runs) {
    if (!time_openings(cdp, page, runs)) {
        std::printf("the Lounge did not open\n");
        return false;
    }
    std::this_thread::sleep_for(2s);
    // One call covers all four switches and up to 160 focus steps, hence the long limit.
    const auto themes = cdp.evaluate(kThemes, 300s);
    if (!themes.ok || !themes.value.is_array()) {
        std::printf("the theme figures failed: %s\n", themes.value.dump().c_str());
        return true;
    }
    for (const auto& theme : themes.value) {
        // May hold fewer than 40 times, even none: the script ends a theme's steps at the first
        // key press that moves no focus within 5 s. The count is printed with the percentiles so
        // that a short series can be recognised. The default applies when the key is absent; a
        // value of another type would throw.
        const auto steps = theme.value("steps", std::vector<double>{});
        std::printf(
            "Lounge %s: first paint after the switch %.0f ms (aim under 300 ms); focus step to painted "
            "frame p50 %.1f ms, p95 %.1f ms over %zu steps (aim 16.7 ms)\n",
            theme.value("theme", std::string{}).c_str(), theme.value("paint", 0.0),
            e2e::percentile(steps, 0.5), e2e::percentile(steps, 0.95), steps.size());
    }
    return true;
}

}  // namespace bench
