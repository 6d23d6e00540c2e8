// The driver's click through a real engine's input pipeline (Debian chromium): a small page moves its button
// at a chosen moment of the click, as a line filling in above it does when an answer lands under load. Moved
// before the press, the button must still get exactly one click; moved between press and release, which
// loses a user's click too, the step must fail and say how far it moved. Either way the page sees one press
// and nothing else is clicked in the button's place.
#include "page_driver.h"

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

#include "cdp_client.h"
#include "private_network.h"
#include "support/headless_chromium.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 30s;

// A field right above the button. When the page's `moment` first reaches the button, a block goes in above
// both, so the field slides under the pointer where the button's centre was. The page logs every press and
// every click that reaches the document by its target's id (or tag).
constexpr const char* kPageHead = R"(<!doctype html>
<meta charset="utf-8">
<style>
  body { margin: 0; }
  input, button { display: block; box-sizing: border-box; width: 200px; height: 40px; margin: 0; }
</style>
<div id="above"></div>
<input id="field" aria-label="Search">
<button id="target">Add</button>
<script>
  const moment = )";
constexpr const char* kPageTail = R"(;
  window.presses = [];
  window.clicks = [];
  const logged = (list) => (event) => list.push(event.target.id || event.target.localName);
  document.addEventListener('pointerdown', logged(window.presses));
  document.addEventListener('click', logged(window.clicks));
  if (moment) {
    document.getElementById('target').addEventListener(moment, () => {
      document.getElementById('above').style.height = '50px';
    }, {once: true});
  }
</script>
)";

std::string moving_page(const std::string& moment) {
    return kPageHead + ("'" + moment + "'") + kPageTail;
}

class PageDriverClick : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!e2e::network_is_private()) {
            GTEST_SKIP() << e2e::kPrivateNetworkNeeded;
        }
    }

    struct Outcome {
        bool clicked = false;
        std::string failure;  // what the driver says of the failed step
        std::string presses;  // the page's presses and clicks, as JSON lists of their targets
        std::string clicks;
    };

    static Outcome not_driven(std::string why) {
        Outcome outcome;
        outcome.failure = std::move(why);
        return outcome;
    }

    // Opens the page in a browser of its own, clicks its button once with the driver, and gives what the
    // driver and the page saw; `failure` alone when the page could not be driven at all.
    Outcome one_click(const std::string& moment) {
        const auto page_file = home_.root() / ("page-" + moment + ".html");
        test_support::write_file(page_file, moving_page(moment));
        test_support::HeadlessChromium chromium(page_file, home_.root() / ("profile-" + moment));
        if (chromium.port() == 0) {
            return not_driven("chromium did not open its DevTools endpoint");
        }
        std::optional<std::string> target;
        for (int i = 0; i < 300 && !target; ++i) {
            target = e2e::find_page_target(chromium.port(), "file://");
            if (!target) {
                std::this_thread::sleep_for(100ms);
            }
        }
        e2e::CdpClient cdp;
        if (!target || !cdp.connect(*target, kLimit)) {
            return not_driven("no page to attach to");
        }
        e2e::PageDriver page(cdp, home_.root() / "artifacts", "driver-" + moment);
        if (!page.install() || !page.wait_until("Array.isArray(window.clicks)", kLimit)) {
            return not_driven("the page did not load");
        }
        Outcome outcome;
        outcome.clicked = page.click(e2e::role("button", "Add"), kLimit);
        if (!outcome.clicked) {
            outcome.failure = page.failed("add");
        }
        outcome.presses = page.js("JSON.stringify(window.presses)");
        outcome.clicks = page.js("JSON.stringify(window.clicks)");
        return outcome;
    }

    test_support::TempHome home_;
};

TEST_F(PageDriverClick, PressesItsElementOnceWhereverThePageMovesIt) {
    struct Case {
        const char* moment;
        const char* when;
        const char* clicks;   // the clicks the page sees
        const char* failure;  // in the failed step's message; null when the click lands
    };
    const Case cases[] = {
        {"", "the page keeps still", R"(["target"])", nullptr},
        {"mousemove", "the button moves as the pointer arrives: the press, aimed again, lands on it",
         R"(["target"])", nullptr},
        {"pointerdown",
         "the button moves once pressed: the release misses it, and the page has had the press", "[]",
         R"(button "Add" moved 50 px down between the press and its release)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        const auto outcome = one_click(c.moment);
        EXPECT_EQ(outcome.clicked, c.failure == nullptr) << outcome.failure;
        if (c.failure != nullptr) {
            EXPECT_NE(outcome.failure.find(c.failure), std::string::npos) << outcome.failure;
        }
        EXPECT_EQ(outcome.presses, R"(["target"])");
        EXPECT_EQ(outcome.clicks, c.clicks);
    }
}

}  // namespace
