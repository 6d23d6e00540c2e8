// The page's Content-Security-Policy in the real program. The bridge cannot tell which frame a web-channel
// message came from, so a same-origin child frame with script of its own could call through its parent's
// bridge; the policy is what keeps such script from running at all. Every way in below tries to change a
// setting through the parent's bridge, and none may run, while the page's own script and calls go on.
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"

namespace {

using e2e::eventually;
using e2e::kCallLimit;
using e2e::kStartLimit;

// What injected script would do: note that it ran, then set the accent through the parent's bridge. Single
// quotes only, so that it fits in a double-quoted HTML attribute.
std::string payload(const std::string& name) {
    return "parent.__injected.push('" + name +
           "'); parent.__LUMENHAVEN_IPC__.invoke('settings_set', {key: 'theme_accent', value: 'rose'})"
           ".then(() => parent.__injected.push('" +
           name + " changed the setting'))";
}

// Page script: adds a frame whose `attribute` (srcdoc or src) is `value`; settles once the frame loaded, or
// after 3 s.
std::string frame_from(const std::string& attribute, const std::string& value) {
    return "new Promise(done => { const frame = document.createElement('iframe'); frame.onload = done; "
           "setTimeout(done, 3000); frame." +
           attribute + " = " + nlohmann::json(value).dump() + "; document.body.append(frame); })";
}

class PagePolicy : public e2e::ProgramTest {
  protected:
    std::string accent(e2e::CdpClient& cdp) {
        return js(cdp,
                  "window.__LUMENHAVEN_IPC__.invoke('settings_get').then(s => s.theme_accent, e => "
                  "'rejected ' + JSON.stringify(e))");
    }
};

TEST_F(PagePolicy, ScriptThePageDidNotShipRunsNowhereAndThePageStillCalls) {
    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {}, "program.log");
    ASSERT_TRUE(program);

    // The page ran its own script and style sheet under the policy: the first gate is painted, styled.
    EXPECT_TRUE(e2e::first_gate_shown(cdp)) << js(cdp, "document.body.innerText");
    EXPECT_EQ(
        js(cdp, "String(document.styleSheets.length > 0 && document.styleSheets[0].cssRules.length > 0)"),
        "true");
    EXPECT_EQ(js(cdp,
                 "document.fonts.ready.then(() => String([...document.fonts].some(f => "
                 "f.family.includes('Space Grotesk') && f.status === 'loaded')))"),
              "true")
        << "the page's font loads from its own origin";
    EXPECT_EQ(accent(cdp), "sky");

    struct Attack {
        const char* name;
        std::string script;  // page script that tries it and settles once it had its chance
    };
    const Attack attacks[] = {
        {"srcdoc frame, inline script",
         frame_from("srcdoc", "<script>" + payload("srcdoc script") + "</script>")},
        {"srcdoc frame, event handler",
         frame_from("srcdoc", "<img src=\"missing.png\" onerror=\"" + payload("srcdoc handler") + "\">")},
        {"srcdoc frame, data: script",
         frame_from("srcdoc",
                    "<script src=\"data:text/javascript," + payload("srcdoc data script") + "\"></script>")},
        {"javascript: frame", frame_from("src", "javascript:" + payload("javascript frame"))},
        {"inline script added to the page",
         "(() => { const s = document.createElement('script'); s.textContent = " +
             nlohmann::json(payload("page script")).dump() + "; document.head.append(s); })()"},
        // DevTools lets its own evaluation compile strings, so the eval runs later, from a timer, as the
        // page's script would.
        {"eval in the page", "new Promise(done => setTimeout(() => { try { eval(" +
                                 nlohmann::json(payload("eval")).dump() + "); } catch (e) {} done(); }, 0))"},
    };
    ASSERT_EQ(js(cdp, "window.__injected = []; 'ready'"), "ready");
    for (const Attack& attack : attacks) {
        const auto tried = cdp.evaluate(attack.script, kCallLimit);
        EXPECT_TRUE(tried.ok) << attack.name << ": " << tried.value.dump();
    }
    // Time for a call that did get out to be answered.
    ASSERT_EQ(js(cdp, "new Promise(done => setTimeout(() => done('settled'), 1500))"), "settled");
    EXPECT_EQ(js(cdp, "JSON.stringify(window.__injected)"), "[]");
    EXPECT_EQ(accent(cdp), "sky") << "script the page did not ship changed a setting";

    // The page's own calls, from its top frame, still go through.
    EXPECT_EQ(js(cdp,
                 "window.__LUMENHAVEN_IPC__.invoke('settings_set', {key: 'theme_accent', value: 'violet'})"
                 ".then(() => 'set', e => 'rejected ' + JSON.stringify(e))"),
              "set");
    EXPECT_EQ(accent(cdp), "violet");
}

}  // namespace
