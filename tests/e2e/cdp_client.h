#pragma once
// A small Chrome DevTools protocol client for driving the program's page: finds the page target over the
// debugging port's HTTP list and evaluates script in it over a WebSocket. Loopback only; every wait is
// bounded.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace e2e {

// The WebSocket URL of the first page target whose URL starts with `url_prefix`, or nothing (yet).
[[nodiscard]] std::optional<std::string> find_page_target(std::uint16_t port, const std::string& url_prefix);

class CdpClient {
  public:
    CdpClient();
    ~CdpClient();
    CdpClient(const CdpClient&) = delete;
    CdpClient& operator=(const CdpClient&) = delete;

    // Connects to "ws://127.0.0.1:PORT/devtools/page/ID".
    [[nodiscard]] bool connect(const std::string& websocket_url, std::chrono::milliseconds limit);

    struct Evaluated {
        bool ok = false;       // false: the script threw, the promise rejected, or the call failed
        nlohmann::json value;  // the value (by value), or the exception's description
    };
    // Evaluates `expression` in the page; a promise is awaited.
    [[nodiscard]] Evaluated evaluate(const std::string& expression, std::chrono::milliseconds limit);
    // Sends one protocol method and gives its "result" object, or the error.
    [[nodiscard]] Evaluated call(const std::string& method, const nlohmann::json& params,
                                 std::chrono::milliseconds limit);

    // Events the page sends while the client reads are kept in arrival order (console calls, uncaught
    // exceptions, requests), for a test to check after its steps. Domains must be enabled first.
    [[nodiscard]] const std::vector<nlohmann::json>& events() const;
    // Reads and keeps events for `limit`, with no call outstanding.
    void pump(std::chrono::milliseconds limit);
    // Runtime, Page and Network events on: console calls, uncaught exceptions, requests. Runtime.enable
    // also reports what the page logged before.
    [[nodiscard]] bool enable_events(std::chrono::milliseconds limit);

    // Input as the user gives it: a key (its DOM `key` value, e.g. "Enter", "ArrowDown", "F11", "m"), a
    // left click at a point of the viewport, text typed into the focused element.
    [[nodiscard]] bool press_key(const std::string& key, std::chrono::milliseconds limit);
    [[nodiscard]] bool click_at(double x, double y, std::chrono::milliseconds limit);
    [[nodiscard]] bool insert_text(const std::string& text, std::chrono::milliseconds limit);
    // Script run before the page's own in every new document of this target.
    [[nodiscard]] bool add_script_on_new_document(const std::string& source, std::chrono::milliseconds limit);
    // A PNG of the viewport, its bytes; empty when the capture failed.
    [[nodiscard]] std::string screenshot(std::chrono::milliseconds limit);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace e2e
