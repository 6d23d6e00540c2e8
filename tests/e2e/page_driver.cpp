/*
 * Drives a page by sending script text to the DevTools client and reading back strings or JSON.
 * Targets are written into that script as object literals, and the finder in the page looks them
 * up afresh on each call, so no element handle is kept between steps. install() has to come first,
 * because the lookups, click() and property() go through window.__e2e. A click runs through
 * centre(), which arms a guard, then the mouse events, then landed(), which reads and clears it; a
 * missed release is kept in why_ until failed() reports it. console_lines() and page_errors() are
 * rebuilt from the events the client holds.
 */
#include "page_driver.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <thread>
#include <utility>

namespace e2e {

namespace {

using namespace std::chrono_literals;

// Time allowed for a single DevTools call, apart from the `limit` given to the waits. Those limits
// are checked only between calls, so a 5 s wait can run longer when one evaluation is slow to
// answer.
constexpr auto kStep = 30s;

// Installed as window.__e2e: roles as the page's markup gives them (explicit or implied by the element),
// accessible names as a screen reader computes them for the cases the page uses (aria-labelledby, aria-label,
// a <label>, then the text), and only elements that are rendered and not inside a hidden or inert part.
constexpr const char* kFinder = R"JS(
window.__e2e = window.__e2e || (() => {
  const inputRoles = {checkbox: 'checkbox', radio: 'radio', search: 'searchbox', button: 'button',
                      submit: 'button', range: 'slider'};
  const role = (el) => {
    const explicit = el.getAttribute('role');
    if (explicit) return explicit.split(' ')[0];
    const tag = el.tagName.toLowerCase();
    if (tag === 'button' || tag === 'summary') return 'button';
    if (tag === 'a' && el.hasAttribute('href')) return 'link';
    if (tag === 'input') return inputRoles[(el.getAttribute('type') || 'text').toLowerCase()] || 'textbox';
    if (tag === 'textarea') return 'textbox';
    if (tag === 'select') return 'combobox';
    if (/^h[1-6]$/.test(tag)) return 'heading';
    if (tag === 'dialog') return 'dialog';
    if (tag === 'aside') return 'complementary';
    if (tag === 'nav') return 'navigation';
    if (tag === 'main') return 'main';
    if (tag === 'section' && (el.hasAttribute('aria-label') || el.hasAttribute('aria-labelledby'))) return 'region';
    if (tag === 'ul' || tag === 'ol') return 'list';
    if (tag === 'li') return 'listitem';
    if (tag === 'table') return 'table';
    if (tag === 'tr') return 'row';
    if (tag === 'th') return 'columnheader';
    if (tag === 'img') return 'img';
    return '';
  };
  const squash = (s) => (s || '').replace(/\s+/g, ' ').trim();
  const name = (el) => {
    const by = el.getAttribute('aria-labelledby');
    if (by) return squash(by.split(/\s+/).map((id) => document.getElementById(id)?.textContent ?? '').join(' '));
    const label = el.getAttribute('aria-label');
    if (label) return squash(label);
    if (el.labels && el.labels.length) return squash([...el.labels].map((l) => l.textContent).join(' '));
    if (el.tagName === 'IMG') return squash(el.getAttribute('alt'));
    if (el.tagName === 'INPUT' && el.placeholder) return el.placeholder;
    return squash(el.textContent);
  };
  const shown = (el) => {
    if (el.closest('[hidden],[inert],[aria-hidden="true"]')) return false;
    const box = el.getBoundingClientRect();
    if (box.width === 0 && box.height === 0) return false;
    const style = getComputedStyle(el);
    return style.visibility !== 'hidden' && style.display !== 'none';
  };
  const matches = (el, t) => {
    if (role(el) !== t.role) return false;
    if (t.name === '') return shown(el);
    const n = name(el);
    return (t.exact ? n === t.name : n.includes(t.name)) && shown(el);
  };
  const holds = (el, hit) => hit instanceof Node && (el.contains(hit) || [...(el.labels || [])].some((l) => l.contains(hit)));
  const find = (t) => {
    let scope = document;
    if (t.within) {
      scope = find({exact: true, ...t.within});
      if (!scope) return null;
    }
    for (const el of scope.querySelectorAll('*')) if (matches(el, t)) return el;
    return null;
  };
  // Where a click lands on the element, once it has kept its place over two frames and nothing covers its
  // centre; null while it moves or is covered (a list still filling in, a menu closing), so the caller asks
  // again instead of clicking whatever takes its place.
  const centre = (t) => new Promise((resolve) => {
    const el = find(t);
    if (!el) return resolve(null);
    el.scrollIntoView({block: 'center', inline: 'center', behavior: 'instant'});
    const before = el.getBoundingClientRect();
    requestAnimationFrame(() => requestAnimationFrame(() => {
      const box = el.getBoundingClientRect();
      const still = el.isConnected && box.left === before.left && box.top === before.top &&
                    box.width === before.width && box.height === before.height;
      const x = box.left + box.width / 2, y = box.top + box.height / 2;
      const hit = still ? document.elementFromPoint(x, y) : null;
      const reached = hit && holds(el, hit);
      guard = reached ? {el, box, missed: null} : null;
      resolve(reached ? {x, y} : null);
    }));
  });
  // The page can still move between the measure above and the press that follows it, or between the press
  // and its release, which are two input events apart (an answer arriving under load fills in a line above
  // the element). A press that begins elsewhere is swallowed before the page sees it: the element has had
  // nothing, and the driver measures and presses again. A release that lands elsewhere comes after the page
  // has had the press (its handlers, focus and blur), so pressing again would press twice; the step fails
  // instead, as a user's click fails there. Its release is swallowed too, as its click would go to whatever
  // holds both ends.
  let guard = null;
  window.addEventListener('pointerdown', (event) => {
    if (guard && event.isTrusted && !holds(guard.el, event.target)) guard.missed = {end: 'press'};
  }, true);
  window.addEventListener('pointerup', (event) => {
    if (!guard || guard.missed || !event.isTrusted || holds(guard.el, event.target)) return;
    const box = guard.el.getBoundingClientRect();
    guard.missed = {end: 'release', gone: !guard.el.isConnected,
                    dx: box.left - guard.box.left, dy: box.top - guard.box.top};
  }, true);
  for (const type of ['pointerdown', 'mousedown', 'pointerup', 'mouseup', 'click']) {
    window.addEventListener(type, (event) => {
      if (guard && guard.missed && event.isTrusted) {
        event.preventDefault();
        event.stopImmediatePropagation();
      }
    }, true);
  }
  // How the last press went: {end: 'press'} when it began elsewhere, {end: 'release', gone, dx, dy} when it
  // ended elsewhere (the element's move since it was measured), null when it landed. The guard is off again
  // either way.
  const landed = () => {
    const missed = guard === null ? null : guard.missed;
    guard = null;
    return missed;
  };
  return {role, name, find, centre, landed};
})();
'installed';
)JS";

// Turns text into a script string literal, with its quotes, backslashes and line breaks escaped,
// so text from a test can't end the literal early: say "hi" becomes "say \"hi\"". dump() throws on
// text that is not valid UTF-8.
std::string quoted(const std::string& text) {
    return nlohmann::json(text).dump();
}

bool outside_loopback(const std::string& url) {
    for (const char* scheme : {"http://", "https://", "ws://", "wss://"}) {
        if (url.starts_with(scheme)) {
            const auto rest = url.substr(std::string_view(scheme).size());
            const auto host = rest.substr(0, rest.find_first_of(":/?#"));
            return host != "127.0.0.1" && host != "localhost" && host != "[::1]";
        }
    }
    // URLs with other schemes, such as data: or blob:, name no host to connect to and are not
    // reported.
    return false;
}

// "12.5 px": a move as the page measures it, to a tenth of a pixel.
std::string pixels(double distance) {
    // The sign is dropped here because release_missed() tells the direction in words. 12.46
    // becomes 124.6, rounds to 125 and prints as "12.5 px"; a whole number prints without a
    // decimal, as "50 px".
    std::ostringstream text;
    text << std::round(std::abs(distance) * 10) / 10 << " px";
    return text.str();
}

// What the element did to a press whose release missed it, from the page's {gone, dx, dy}: "moved 50 px
// down between ...", "left the page between ...", or "was covered between ..." when it kept its place.
std::string release_missed(const nlohmann::json& missed) {
    const std::string when = " between the press and its release, which missed it";
    // Tested before the distances: an element out of the document measures as an all-zero box, so
    // its dx and dy would read as a move that never took place.
    if (missed.value("gone", false)) {
        return "left the page" + when;
    }
    std::string moved;
    const auto along = [&moved](double distance, const char* forward, const char* back) {
        // Uses the same rounding as pixels(), so a move that would print as "0 px" is left out.
        // With dy = 50 and dx = -0.04 the text is just "moved 50 px down"; with dx = -3 it is
        // "moved 50 px down and 3 px left".
        if (std::round(std::abs(distance) * 10) == 0) {
            return;
        }
        moved += (moved.empty() ? "" : " and ") + pixels(distance) + " " + (distance > 0 ? forward : back);
    };
    // Viewport coordinates grow downwards and to the right, so positive distances mean down and
    // right.
    along(missed.value("dy", 0.0), "down", "up");
    along(missed.value("dx", 0.0), "right", "left");
    return (moved.empty() ? "was covered" : "moved " + moved) + when;
}

}  // namespace

// The dumped result is pasted into scripts as the argument of find() or centre(). An unset
// `within` goes over as null, which the finder takes as a search of the whole document.
nlohmann::json Target::json() const {
    return {{"role", role}, {"name", name}, {"exact", exact}, {"within", within}};
}

// Gives, for example, button "Save" in dialog "Settings", for use in failure messages.
std::string Target::describe() const {
    std::string text = role + " \"" + name + "\"";
    if (!within.is_null()) {
        text += " in " + within.value("role", "") + " \"" + within.value("name", "") + "\"";
    }
    return text;
}

Target role(std::string role, std::string name, bool exact) {
    return Target{std::move(role), std::move(name), exact, nullptr};
}

// Replaces a scope the target already had. Only the role, name and exactness of `scope` are
// copied, not its own `within`, so scoping is one level deep.
Target inside(Target target, const Target& scope) {
    target.within = {{"role", scope.role}, {"name", scope.name}, {"exact", scope.exact}};
    return target;
}

// Keeps a reference to the client, which must outlive the driver. The directory is made here
// because the file streams used later don't create missing directories; create_directories accepts
// one that exists and throws when it can't make it.
PageDriver::PageDriver(CdpClient& cdp, std::filesystem::path artifacts, std::string run)
    : cdp_(cdp), artifacts_(std::move(artifacts)), run_(std::move(run)) {
    std::filesystem::create_directories(artifacts_);
}

// The script is registered for later documents and also run in the current one, which registration
// alone would not reach. Its last expression is 'installed', the value compared here. Running it
// again in the same document keeps the existing window.__e2e, so the listeners are not added
// twice.
bool PageDriver::install() {
    return cdp_.enable_events(kStep) && cdp_.add_script_on_new_document(kFinder, kStep) &&
           js(kFinder) == "installed";
}

// Expressions have to end in a string, which is why callers wrap booleans in String(...): a bare
// true would be reported as a failed evaluation.
std::string PageDriver::js(const std::string& expression) {
    const auto result = cdp_.evaluate(expression, kStep);
    if (result.ok && result.value.is_string()) {
        return result.value.get<std::string>();
    }
    // Failure comes back as ordinary text. Comparisons with "true" or "installed" then read it as
    // a no, while property() hands it on to its caller.
    return "evaluation failed: " + result.value.dump();
}

// `condition` is pasted in as an expression, so it can't be a statement or end in a semicolon. Its
// value is judged by truthiness.
bool PageDriver::wait_until(const std::string& condition, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // A promise is awaited, so a condition may ask the program through the bridge.
    const std::string probe = "Promise.resolve(" + condition + ").then(v => String(Boolean(v)))";
    while (true) {
        if (js(probe) == "true") {
            return true;
        }
        // Checked after the probe, so a zero limit still gets one look. A probe that gives
        // something other than "true", an evaluation failure included, counts as not yet and is
        // tried again.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(100ms);
    }
}

// Looks once, without waiting. An evaluation that fails reads as absent.
bool PageDriver::exists(const Target& target) {
    return js("String(window.__e2e.find(" + target.json().dump() + ") !== null)") == "true";
}

bool PageDriver::wait_for(const Target& target, std::chrono::milliseconds limit) {
    return wait_until("window.__e2e.find(" + target.json().dump() + ") !== null", limit);
}

// An element that is still in the document but hidden counts as gone, since find() returns only
// shown ones; so does one whose `within` scope is no longer found. A failed evaluation does not
// count as gone, so this is not the plain opposite of exists().
bool PageDriver::wait_gone(const Target& target, std::chrono::milliseconds limit) {
    return wait_until("window.__e2e.find(" + target.json().dump() + ") === null", limit);
}

// innerText follows the rendering, so text hidden by CSS doesn't count and the match is against
// the letters as displayed, case included.
bool PageDriver::wait_text(const std::string& text, std::chrono::milliseconds limit) {
    return wait_until("document.body.innerText.includes(" + quoted(text) + ")", limit);
}

// Each round measures, presses and then asks how the press went, in that order: centre() arms the
// guard that the page's listeners check during the press, and landed() reads and disarms it. A
// round with nothing to click, or whose press began elsewhere, is repeated until the limit; a
// missed release ends the click at once.
bool PageDriver::click(const Target& target, std::chrono::milliseconds limit) {
    // Cleared first so that failed() can't blame this click on the reason for an earlier one.
    why_.clear();
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (true) {
        // Evaluated directly, not through js(), because the answer is an {x, y} object. It is null
        // while the element is missing, moving or covered.
        const auto at = cdp_.evaluate("window.__e2e.centre(" + target.json().dump() + ")", kStep);
        if (at.ok && at.value.is_object()) {
            if (!cdp_.click_at(at.value["x"].get<double>(), at.value["y"].get<double>(), kStep)) {
                return false;
            }
            // A click that opened another document finds no guard there, which counts as landed.
            const auto missed = cdp_.evaluate("window.__e2e?.landed?.() ?? null", kStep);
            // landed() gives null for a press that reached the element, so only an object means a
            // miss. A failed evaluation is taken as landed too.
            if (!missed.ok || !missed.value.is_object()) {
                return true;
            }
            // The page has had the press: pressing again would press twice.
            if (missed.value.value("end", "") == "release") {
                why_ = target.describe() + " " + release_missed(missed.value);
                return false;
            }
        }
        // Reached when there was no point to click or the press was swallowed before the page had
        // it, so another try can't press twice. As the test follows the attempt, a zero limit
        // still allows one.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(50ms);
    }
}

bool PageDriver::focus(const Target& target, std::chrono::milliseconds limit) {
    if (!wait_for(target, limit)) {
        return false;
    }
    // focus() does nothing, and raises no error, on an element that can't take focus, so the
    // result comes from comparing activeElement. The element is looked up again here; if it went
    // away after the wait, the script fails and the result is false.
    return js("(() => { const el = window.__e2e.find(" + target.json().dump() +
              "); el.focus(); return String(document.activeElement === el); })()") == "true";
}

// Relies on the click to move focus: both the selection and the text go to whichever element is
// then active, not to the target by name.
bool PageDriver::type(const Target& target, const std::string& text, std::chrono::milliseconds limit) {
    if (!click(target, limit)) {
        return false;
    }
    // Selects what the field holds, so the typed text replaces it, as a user's select-all would.
    js("(() => { const el = document.activeElement; if (el && el.select) el.select(); return 'ok'; })()");
    if (text.empty()) {
        // With nothing to insert, a key press is what deletes the selected content and leaves the
        // field empty.
        return cdp_.press_key("Backspace", kStep);
    }
    return cdp_.insert_text(text, kStep);
}

// Takes no target, so the key goes to whatever has focus; call focus() or click() first.
bool PageDriver::press(const std::string& key) {
    return cdp_.press_key(key, kStep);
}

// A property is preferred to the attribute of the same name: "value" gives what the field holds
// now, not what the markup began with. "aria-pressed" is not a property name, so it is read as an
// attribute. An absent attribute gives "null" and an absent element gives "missing".
std::string PageDriver::property(const Target& target, const std::string& name) {
    return js("(() => { const el = window.__e2e.find(" + target.json().dump() +
              "); if (!el) return 'missing'; const v = " + quoted(name) + " in el ? el[" + quoted(name) +
              "] : el.getAttribute(" + quoted(name) + "); return String(v); })()");
}

bool PageDriver::screenshot(const std::string& name) {
    const std::string png = cdp_.screenshot(kStep);
    if (png.empty()) {
        return false;
    }
    // Binary mode keeps the PNG bytes as they are on platforms whose text streams rewrite line
    // ends.
    std::ofstream out(artifacts_ / (run_ + "-" + name + ".png"), std::ios::binary);
    out << png;
    return static_cast<bool>(out);
}

// `step` becomes part of three file names, so it must hold only characters allowed there. The
// screenshot's result is ignored, so a failed capture doesn't cost the console dump or the
// message.
std::string PageDriver::failed(const std::string& step) {
    screenshot("failed-" + step);
    std::ofstream console(artifacts_ / (run_ + "-failed-" + step + ".console.txt"));
    for (const auto& line : console_lines()) {
        console << line << '\n';
    }
    // The body can be null while a document is still loading, hence the fallback to an empty text.
    const std::string text = js("document.body ? document.body.innerText : ''");
    std::ofstream page(artifacts_ / (run_ + "-failed-" + step + ".text.txt"));
    page << text;
    // Takes the reason and leaves why_ empty, so a later failure that isn't a click doesn't repeat
    // it.
    const std::string why = std::exchange(why_, {});
    // The message holds at most the first 2000 bytes; the .text.txt file has the whole text.
    return "step \"" + step + "\" failed" + (why.empty() ? "" : ": " + why) + "; the page shows:\n" +
           text.substr(0, 2000);
}

// Goes through all the events the client returns on each call, passing over the kinds it doesn't
// handle. page_errors() picks lines by their "error:" and "exception:" prefixes, so a change to
// either format here must be made there too.
std::vector<std::string> PageDriver::console_lines() {
    std::vector<std::string> lines;
    for (const auto& event : cdp_.events()) {
        const std::string method = event.value("method", "");
        // The conditional yields a temporary, whose life this const reference extends to the end
        // of the loop body.
        const auto& params = event.contains("params") ? event["params"] : nlohmann::json::object();
        if (method == "Runtime.consoleAPICalled") {
            std::string line = params.value("type", "") + ":";
            for (const auto& arg : params.value("args", nlohmann::json::array())) {
                // Strings go in bare and other plain values as JSON, so console.error("x", 3)
                // becomes "error: x 3". An argument without a value, such as an object or
                // undefined, falls back to its description and then to its type name.
                line +=
                    " " + (arg.contains("value") ? (arg["value"].is_string() ? arg["value"].get<std::string>()
                                                                             : arg["value"].dump())
                                                 : arg.value("description", arg.value("type", "")));
            }
            lines.push_back(std::move(line));
        } else if (method == "Runtime.exceptionThrown") {
            // A thrown Error usually carries "Uncaught" as text and the message with its stack as
            // description, so the line can span several lines of output.
            const auto& details = params.value("exceptionDetails", nlohmann::json::object());
            lines.push_back("exception: " + details.value("text", "") + " " +
                            (details.contains("exception")
                                 ? details["exception"].value("description", std::string())
                                 : std::string()));
        }
    }
    return lines;
}

// Pumps before reading, so both loops see the events held after that wait. They each go through
// events(), which therefore has to leave its contents in place when read.
std::vector<std::string> PageDriver::page_errors() {
    cdp_.pump(200ms);
    std::vector<std::string> errors;
    for (const auto& line : console_lines()) {
        // Matches at the start only: a console.log call that prints "error:" gives "log: error:
        // ..." and is not collected.
        if (line.starts_with("error:") || line.starts_with("exception:")) {
            errors.push_back(line);
        }
    }
    for (const auto& event : cdp_.events()) {
        if (event.value("method", "") != "Network.requestWillBeSent") {
            continue;
        }
        const auto& params = event["params"];
        const std::string url = params.contains("request") ? params["request"].value("url", "") : "";
        if (!outside_loopback(url)) {
            continue;
        }
        // Cover art and avatars come from Steam's image CDN; their failed loads are expected here.
        const bool image = params.value("type", "") == "Image";
        const bool cdn = url.find(".steamstatic.com/") != std::string::npos ||
                         url.find(".akamaihd.net/") != std::string::npos;
        // Both conditions are needed for the exemption: a script or fetch to the same hosts is
        // still reported, and so is an image from elsewhere.
        if (!(image && cdn)) {
            errors.push_back("request outside loopback: " + params.value("type", "") + " " + url);
        }
    }
    return errors;
}

}  // namespace e2e
