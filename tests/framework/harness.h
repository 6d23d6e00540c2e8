#pragma once
// Builds a framework::App for a test with a small page table, a recording command handler and a fake
// tray, and runs a test body inside its event loop.

#include <QWebEnginePage>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "framework/app.h"
#include "framework/page.h"

namespace framework_test {

// The test's permission table: these keys are granted, with the refusal texts the tests expect.
framework::Permissions test_permissions(std::set<std::string> granted);

// An index page (and optional extra files) served from memory.
framework::Context test_context(std::map<std::string, std::string> files = {});

class FakeTray final : public framework::Tray {
  public:
    explicit FakeTray(framework::TrayOptions made) : options(std::move(made)), tooltip_(options.tooltip) {}
    void set_tooltip(const std::string& text) override { tooltip_ = text; }
    [[nodiscard]] std::string tooltip() const override { return tooltip_; }
    framework::TrayOptions options;

  private:
    std::string tooltip_;
};

struct Recorded {
    std::mutex mutex;
    std::vector<std::string> names;
    std::vector<runtime::CommandPayload> payloads;
    // The calls of "hold", unanswered until the test answers them.
    std::vector<runtime::CommandResponder> held;
};

// A builder with the fake tray and a handler that answers every app command with
// {"name": NAME, "kind": "json"|"bytes", "data": TEXT}, rejects "fail" with "nope" and keeps "hold" for the
// test to answer.
framework::Builder test_builder(std::shared_ptr<Recorded> recorded);

// Runs the app; `body` runs inside the loop once the setup hook ran, and the app exits after it
// (unless the body already asked for an exit). Returns the exit code.
int run_with(framework::App& app, const std::function<void(framework::App&)>& body);

// Waits until the page of `label` shows a loaded document with the bridge defined.
bool wait_for_page(framework::App& app, const std::string& label = "main");

// Waits until the tasks posted to the app's GUI loop before this call have run (a window's close leaves its
// removal there), so that what they would have done has been done.
bool run_posted(framework::App& app);

struct JsResult {
    bool ok = false;
    nlohmann::json value;
};
// Evaluates `expression` (a value or a promise) in the page's main world and waits for it to settle.
std::optional<JsResult> eval(QWebEnginePage* page, const QString& expression, int timeout_ms = 10000);

}  // namespace framework_test
