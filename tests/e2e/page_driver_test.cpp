// The driver's click through a real engine's input pipeline (Debian chromium): a small page moves its button
// at a chosen moment of the click, as a line filling in above it does when an answer lands under load, and
// the button must still get exactly one click, with nothing else clicked in its place.
#include "page_driver.h"

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "cdp_client.h"
#include "private_network.h"
#include "support/headless_chromium.h"
#include "support/temp_home.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 30s;

// A field right above the button. When the page's `moment` first reaches the button, a block goes in above
// both, so the field slides under the pointer where the button's centre was. The page logs every click that
// reaches the document by its target's id (or tag).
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
  window.clicks = [];
  document.addEventListener('click', (event) => window.clicks.push(event.target.id || event.target.localName));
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

    // Opens the page in a browser of its own, clicks its button once with the driver, and gives the clicks
    // the page saw.
    std::string clicks_after_one_click(const std::string& moment) {
        const auto page_file = home_.root() / ("page-" + moment + ".html");
        test_support::write_file(page_file, moving_page(moment));
        test_support::HeadlessChromium chromium(page_file, home_.root() / ("profile-" + moment));
        if (chromium.port() == 0) {
            return "chromium did not open its DevTools endpoint";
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
            return "no page to attach to";
        }
        e2e::PageDriver page(cdp, home_.root() / "artifacts", "driver-" + moment);
        if (!page.install() || !page.wait_until("Array.isArray(window.clicks)", kLimit)) {
            return "the page did not load";
        }
        if (!page.click(e2e::role("button", "Add"), kLimit)) {
            return "the click gave up";
        }
        return page.js("JSON.stringify(window.clicks)");
    }

    test_support::TempHome home_;
};

TEST_F(PageDriverClick, ReachesItsElementOnceWhereverThePageMovesIt) {
    struct Case {
        const char* moment;
        const char* when;
    };
    const Case cases[] = {
        {"", "the page keeps still"},
        {"mousemove", "the button moves as the pointer arrives: the press would land on the field"},
        {"pointerdown", "the button moves once pressed: the release would land on the field"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.when);
        EXPECT_EQ(clicks_after_one_click(c.moment), R"(["target"])");
    }
}

}  // namespace
