#pragma once
// Drives the program's page as a user does, on top of the DevTools client: finds elements by their role and
// accessible name (or their text), clicks their centre with the mouse, types with the keyboard, waits with a
// bound, and keeps screenshots and the page's console for a failed step. Every page error seen (an uncaught
// exception, a console.error call, a request to a host that is neither loopback nor the image CDN) is
// collected, so a run can fail on any of them at its end.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "cdp_client.h"

namespace e2e {

// What to find: an element of `role` whose accessible name is `name` (or contains it when `exact` is off),
// the first visible match inside the first visible match of `within` when that is given.
struct Target {
    std::string role;
    std::string name;
    bool exact = true;
    nlohmann::json within = nullptr;  // {"role": ..., "name": ...}

    [[nodiscard]] nlohmann::json json() const;
    [[nodiscard]] std::string describe() const;
};

[[nodiscard]] Target role(std::string role, std::string name, bool exact = true);
[[nodiscard]] Target inside(Target target, const Target& scope);

class PageDriver {
  public:
    // `artifacts`: where screenshots and console dumps go, under names that begin with `run`.
    PageDriver(CdpClient& cdp, std::filesystem::path artifacts, std::string run);

    // Installs the finder script in the current document and in every later one, and turns the event
    // domains on. False when the page did not take it.
    [[nodiscard]] bool install();

    // Page script that must give a string; "evaluation failed: ..." otherwise.
    std::string js(const std::string& expression);
    // Polls a script giving a boolean until it is true or `limit` passes.
    [[nodiscard]] bool wait_until(const std::string& condition, std::chrono::milliseconds limit);
    [[nodiscard]] bool wait_for(const Target& target, std::chrono::milliseconds limit);
    [[nodiscard]] bool wait_gone(const Target& target, std::chrono::milliseconds limit);
    [[nodiscard]] bool wait_text(const std::string& text, std::chrono::milliseconds limit);
    [[nodiscard]] bool exists(const Target& target);

    // Scrolls the element into view and clicks its centre; waits for it first. A press the page moved it
    // away from is aimed again before the page gets it; a release it moved away from fails the click, with
    // how far it moved for failed(), since the page has had the press.
    [[nodiscard]] bool click(const Target& target, std::chrono::milliseconds limit);
    // Focuses the element (as Tab would) without a click.
    [[nodiscard]] bool focus(const Target& target, std::chrono::milliseconds limit);
    // Clicks the field, selects what it holds and types `text` over it.
    [[nodiscard]] bool type(const Target& target, const std::string& text, std::chrono::milliseconds limit);
    [[nodiscard]] bool press(const std::string& key);
    // An attribute or property of the element as a string ("value", "aria-pressed", ...).
    std::string property(const Target& target, const std::string& name);

    // Saves a PNG of the viewport as "<run>-<name>.png"; true once written.
    bool screenshot(const std::string& name);
    // A failed step: the screenshot and the page's console and text, saved as "<run>-failed-<step>.*".
    // Gives the text to print with the failure, with what made the last click fail.
    std::string failed(const std::string& step);

    // Every page error seen so far, one line each.
    [[nodiscard]] std::vector<std::string> page_errors();
    // The console lines seen so far ("level: text").
    [[nodiscard]] std::vector<std::string> console_lines();

    CdpClient& cdp() { return cdp_; }

  private:
    CdpClient& cdp_;
    std::filesystem::path artifacts_;
    std::string run_;
    std::string why_;  // what made the last click fail, for failed()
};

}  // namespace e2e
