// The link's pure parts: accepted debugger URLs, the reading of a reply, the script template, the error
// codes and the strict reading of the download queue.
#include "steam_cdp/protocol.h"

#include <gtest/gtest.h>

#include "platform/steam_program.h"
#include "runtime/text/json.h"
#include "steam_cdp/downloads.h"
#include "steam_cdp/error.h"
#include "steam_cdp/scripts.h"

namespace {

using steam_cdp::SteamCdpError;
using Kind = SteamCdpError::Kind;

// Each row gives a URL and the four parts expected from it, or a null host when the URL must be
// refused. The accepted rows also show what is filled in or normalised: the scheme matches in
// either case, a missing port becomes 80 and a missing path becomes "/".
TEST(DebuggerAddress, OnlyWsOnLoopbackNames) {
    struct Case {
        const char* url;
        const char* host;  // nullptr: refused
        const char* port;
        const char* host_header;
        // Path plus query; the fragment is cut off, so "/x?y=1#frag" becomes "/x?y=1".
        const char* target;
    };
    // The refused rows cover the scheme, the address, a user part and the port. The host must
    // match as a whole, so a longer name that merely starts with "localhost" fails, and text
    // before "@" is not taken for the host. Ports 0 and 65536 lie just outside the range 1 to
    // 65535.
    const Case cases[] = {
        {"ws://127.0.0.1:8080/devtools/page/ABC", "127.0.0.1", "8080", "127.0.0.1:8080",
         "/devtools/page/ABC"},
        {"ws://localhost:9222/x?y=1#frag", "localhost", "9222", "localhost:9222", "/x?y=1"},
        {"WS://LocalHost/", "LocalHost", "80", "LocalHost", "/"},
        {"ws://[::1]:8080", "::1", "8080", "[::1]:8080", "/"},
        {"wss://127.0.0.1:8080/x", nullptr, "", "", ""},
        {"http://127.0.0.1:8080/x", nullptr, "", "", ""},
        {"ws://127.0.0.2:8080/x", nullptr, "", "", ""},
        {"ws://localhost.evil.example/x", nullptr, "", "", ""},
        {"ws://user@127.0.0.1:8080/x", nullptr, "", "", ""},
        {"ws://127.0.0.1@evil.example/x", nullptr, "", "", ""},
        {"ws://[::2]:1/x", nullptr, "", "", ""},
        {"ws://127.0.0.1:0/x", nullptr, "", "", ""},
        {"ws://127.0.0.1:65536/x", nullptr, "", "", ""},
        {"ws://127.0.0.1:80a/x", nullptr, "", "", ""},
        {"garbage", nullptr, "", "", ""},
    };
    for (const auto& c : cases) {
        const auto address = steam_cdp::debugger_address(c.url);
        // A refused row has no parts to compare, so it must leave the loop body here.
        if (c.host == nullptr) {
            EXPECT_FALSE(address) << c.url;
            continue;
        }
        // Fatal on purpose: the lines below dereference address.
        ASSERT_TRUE(address) << c.url;
        EXPECT_EQ(address->host, c.host) << c.url;
        EXPECT_EQ(address->port, c.port) << c.url;
        EXPECT_EQ(address->host_header, c.host_header) << c.url;
        EXPECT_EQ(address->target, c.target) << c.url;
    }
}

TEST(StoreScript, TemplateWrapsLocatorAndBody) {
    const std::string body = "return { a: {} };";
    const std::string script = steam_cdp::store_script(body);
    // The script is one function expression called on the spot. The body is spliced in last, after
    // the store check, so it may use store and clientId, and its return value becomes the result
    // of the script. The "{}" inside this body must survive, which it would not if the body were
    // itself read as a format string.
    EXPECT_EQ(script, "(() => { const store = " + std::string(steam_cdp::kStoreLocator) +
                          "; if (!store) return { missing: true }; const clientId = "
                          "store.CurrentViewingRemoteClientID ?? '0'; return { a: {} }; })()");
    // The compiled-in scripts are whole and hold no line comment that a one-line form would break on.
    for (const std::string_view text : {steam_cdp::kStoreLocator, steam_cdp::kDownloadsScript}) {
        // A lower bound on the length catches an empty or badly cut script without tying the test
        // to its exact text.
        EXPECT_GT(text.size(), 200U);
        EXPECT_EQ(text.find("//"), std::string_view::npos);
        EXPECT_NE(text.back(), '\n');
    }
    // The locator has to be a function that is already called, because the template puts it to the
    // right of "const store =" and needs its result, not the function.
    EXPECT_TRUE(steam_cdp::kStoreLocator.starts_with("(() => {"));
    EXPECT_TRUE(steam_cdp::kStoreLocator.ends_with("})()"));
}

TEST(StoreScript, CommandBodies) {
    const std::vector<std::uint32_t> none;
    // The last id is the largest 32-bit unsigned value; passed through a signed 32-bit type it
    // would print as -1.
    const std::vector<std::uint32_t> three{1, 2, 4294967295U};
    // An empty list still gives a valid command: the loop runs over [] and does nothing, and the
    // script returns true.
    EXPECT_EQ(steam_cdp::update_start_body(none),
              "for (const id of []) SteamClient.Downloads.ResumeAppUpdate(id, clientId); return true;");
    EXPECT_EQ(steam_cdp::update_start_body(three),
              "for (const id of [1,2,4294967295]) SteamClient.Downloads.ResumeAppUpdate(id, clientId); "
              "return true;");
    EXPECT_EQ(steam_cdp::update_pause_body(440),
              "SteamClient.Downloads.PauseAppUpdate(440, clientId); return true;");
}

TEST(StoreScript, StorePresence) {
    using nlohmann::json;
    // The store counts as missing when the reply is an object whose "missing" member is the
    // boolean true, whatever else it holds. The string "true" and the number 1 do not count, and
    // replies that are null, a boolean or a list pass as well.
    const std::pair<json, bool> cases[] = {
        {json::parse(R"({"missing":true})"), false},
        {json::parse(R"({"missing":true,"x":1})"), false},
        {json::parse(R"({"missing":false})"), true},
        {json::parse(R"({"missing":"true"})"), true},
        {json::parse(R"({"missing":1})"), true},
        {nullptr, true},
        {true, true},
        {json::parse("[]"), true},
    };
    for (const auto& [value, passes] : cases) {
        const auto checked = steam_cdp::check_store_present(value);
        EXPECT_EQ(checked.has_value(), passes) << value;
        if (checked) {
            // A reply that passes comes back unchanged, so a caller can go on with the checked
            // value.
            EXPECT_EQ(*checked, value);
        } else {
            EXPECT_EQ(checked.error().kind, Kind::StoreMissing);
        }
    }
}

TEST(SteamCdpError, CodesAndRecords) {
    struct Case {
        SteamCdpError error;
        const char* code;
        std::string message;
        // True when failure() also carries a record name; not installed, direct off and not
        // connected are answered without one.
        bool recorded;
    };
    // The expected message is built from this same error code, because the wording of message()
    // belongs to the standard library and differs between platforms.
    const auto enoent = std::make_error_code(std::errc::no_such_file_or_directory);
    const Case cases[] = {
        {{Kind::NotInstalled}, "steam_not_installed", "steam_not_installed", false},
        {{Kind::DirectOff}, "steam_direct_off", "steam_direct_off", false},
        {{Kind::NotConnected}, "steam_not_connected", "steam_not_connected", false},
        {{Kind::StoreMissing}, "steam_store_missing", "steam_store_missing", true},
        {{Kind::ScriptError}, "steam_script_error", "steam_script_error", true},
        {SteamCdpError::io_error(enoent), "steam_io_error", "io: " + enoent.message(), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(steam_cdp::error_code(c.error), c.code);
        EXPECT_EQ(steam_cdp::message(c.error), c.message);
        const auto failure = steam_cdp::failure(c.error);
        // The failure text is the stable code and not message(), so the system's wording for an
        // I/O error stays out of it.
        EXPECT_EQ(failure.text, c.code);
        EXPECT_EQ(failure.record, c.recorded ? std::optional<std::string>("steam_cdp_error") : std::nullopt);
    }
}

// The program name is appended to the folder, and the space in the path stays as it is, with no
// shell quoting.
TEST(SteamProgram, ClientInsideItsFolder) {
    EXPECT_EQ(platform::steam_program_in("/Users/me/Library/Application Support/Steam"),
              "/Users/me/Library/Application Support/Steam/steam");
}

// One well-formed queue; each case below patches one member.
nlohmann::json sample_queue() {
    // The base case already holds members the reader does not keep ("extra", "more"), a null
    // etaSeconds and a totalBytes of 2^64 - 1. The rows in ReadingRules address items by index, so
    // reordering the items here changes what those rows test.
    return nlohmann::json::parse(R"({
      "extra": 1,
      "overview": {"appId": 440, "phase": "Downloading", "paused": false, "networkBytesPerSecond": 1000,
                   "discBytesPerSecond": 2000, "percent": 50, "etaSeconds": 60, "more": "x"},
      "items": [
        {"appId": 440, "active": true, "paused": false, "completed": false, "queueIndex": 0,
         "downloadedBytes": 5, "totalBytes": 10, "percent": 50, "etaSeconds": 60, "extra": [1]},
        {"appId": 10, "active": false, "paused": true, "completed": false, "queueIndex": 1,
         "downloadedBytes": 0, "totalBytes": 18446744073709551615, "percent": 0, "etaSeconds": null}
      ]})");
}

TEST(Downloads, StrictReadAndOrderedWrite) {
    const auto read = steam_cdp::read_downloads(sample_queue());
    ASSERT_TRUE(read);
    // Comparing the dumped text also fixes the order of the members. The unknown members are gone,
    // and 18446744073709551615 keeps its digits, which a detour through a double would lose.
    EXPECT_EQ(
        runtime::json::dump(steam_cdp::to_json(*read)),
        R"({"overview":{"appId":440,"phase":"Downloading","paused":false,"networkBytesPerSecond":1000,)"
        R"("discBytesPerSecond":2000,"percent":50,"etaSeconds":60},"items":[{"appId":440,"active":true,)"
        R"("paused":false,"completed":false,"queueIndex":0,"downloadedBytes":5,"totalBytes":10,"percent":50,)"
        R"("etaSeconds":60},{"appId":10,"active":false,"paused":true,"completed":false,"queueIndex":1,)"
        R"("downloadedBytes":0,"totalBytes":18446744073709551615,"percent":0,"etaSeconds":null}]})");
}

TEST(Downloads, ReadingRules) {
    using nlohmann::json;
    struct Case {
        const char* what;
        const char* pointer;        // member to replace ("" = the whole value)
        // An empty optional and an optional holding JSON null differ: the first erases the member,
        // the second writes null. The rows "eta missing" and "eta null" depend on this.
        std::optional<json> value;  // none: remove the member
        bool accepted;
    };
    // Numbers are judged by JSON type as well as by range, so 440.0 is refused although it equals
    // 440. The upper limits are those of the integer widths: percent may be 255 but not 256, and
    // 4294967296 is one past 32 bits. A negative queueIndex is valid, unlike a negative size, rate
    // or time.
    const Case cases[] = {
        {"appId missing", "/items/0/appId", std::nullopt, false},
        {"appId a string", "/items/0/appId", "440", false},
        {"appId with a fraction", "/items/0/appId", 1.5, false},
        {"appId as a float without fraction", "/items/0/appId", 440.0, false},
        {"appId above u32", "/items/0/appId", 4294967296ULL, false},
        {"percent 255", "/items/1/percent", 255, true},
        {"percent 256", "/items/1/percent", 256, false},
        {"overview percent negative", "/overview/percent", -1, false},
        {"negative byte count", "/items/0/downloadedBytes", -5, false},
        {"negative rate", "/overview/discBytesPerSecond", -1, false},
        {"queueIndex -1", "/items/0/queueIndex", -1, true},
        {"eta null", "/items/0/etaSeconds", nullptr, true},
        {"eta missing", "/overview/etaSeconds", std::nullopt, true},
        {"eta negative", "/items/0/etaSeconds", -1, false},
        {"eta a float", "/items/0/etaSeconds", 1.25, false},
        {"boolean as a number", "/items/1/paused", 1, false},
        {"phase as a number", "/overview/phase", 3, false},
        {"active missing", "/items/1/active", std::nullopt, false},
        {"overview missing", "/overview", std::nullopt, false},
        {"items not a list", "/items", json::object(), false},
        {"an item that is no object", "/items/1", "x", false},
        {"the value null", "", nullptr, false},
        {"the value a list", "", json::array(), false},
    };
    for (const auto& c : cases) {
        // A fresh copy for each row keeps one patch from reaching the next.
        json queue = sample_queue();
        const json::json_pointer at(c.pointer);
        // The empty pointer names the root, which has no parent to erase it from. Both rows that
        // use it carry a value, so the dereference holds.
        if (std::string(c.pointer).empty()) {
            queue = *c.value;
        } else if (c.value) {
            queue[at] = *c.value;
        } else {
            // A member is erased through its parent: "/items/0/appId" splits into "/items/0" and
            // "appId", and "/overview" into the root and "overview".
            queue[at.parent_pointer()].erase(at.back());
        }
        EXPECT_EQ(steam_cdp::read_downloads(queue).has_value(), c.accepted) << c.what;
    }
}

}  // namespace
