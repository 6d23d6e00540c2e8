// The plain rules of the front door: who may connect, how a request head is read, strict base64, the
// recent achievements, the response bytes and the pair request checks.

#include <string>
#include <vector>

#include <boost/asio/ip/address.hpp>
#include <gtest/gtest.h>

#include "remote/server/head.h"
#include "remote/server/lan.h"
#include "remote/server/pair.h"
#include "remote/server/routes.h"
#include "runtime/text/base64.h"

namespace {

using remote::server::HeadScan;

TEST(RemoteLanPeer, LocalNetworksOnly) {
    const struct {
        const char* address;
        bool local;
    } cases[] = {
        {"8.8.8.8", false},        {"::ffff:192.168.1.20", true},
        {"::ffff:8.8.8.8", false}, {"169.254.1.1", true},
        {"fe80::1", true},         {"fc00::1", true},
        {"fd12::3", true},         {"::1", true},
        {"127.0.0.2", true},       {"10.255.0.1", true},
        {"172.16.0.1", true},      {"172.31.255.255", true},
        {"172.32.0.1", false},     {"192.169.0.1", false},
        {"2001:db8::1", false},    {"fec0::1", false},
        {"100.64.0.1", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remote::server::is_lan_peer(boost::asio::ip::make_address(c.address)), c.local)
            << c.address;
    }
}

// A blank line takes precedence over the length check, so a head of exactly the limit is accepted
// even though its terminator lies beyond it.
TEST(RemoteRequestHead, ScanFindsTheBlankLineOrGivesUpPastTheLimit) {
    const std::string head = "GET / HTTP/1.1\r\nHost: x";
    EXPECT_EQ(remote::server::scan_head("GE").outcome, HeadScan::Outcome::more);
    EXPECT_EQ(remote::server::scan_head(head).outcome, HeadScan::Outcome::more);
    const auto complete = remote::server::scan_head(head + "\r\n\r\nafter");
    EXPECT_EQ(complete.outcome, HeadScan::Outcome::complete);
    // The length leaves out the blank line and what follows: 23 bytes here, of the 32 passed in.
    EXPECT_EQ(complete.head_length, head.size());

    // Exactly at the limit without a blank line the reader still waits; one byte more ends it.
    const std::string at_limit(remote::server::kHeadLimit, 'a');
    EXPECT_EQ(remote::server::scan_head(at_limit).outcome, HeadScan::Outcome::more);
    EXPECT_EQ(remote::server::scan_head(at_limit + "a").outcome, HeadScan::Outcome::failed);
    // A blank line that came in the read that crossed the limit is still a head.
    EXPECT_EQ(remote::server::scan_head(at_limit + "\r\n\r\n").outcome, HeadScan::Outcome::complete);
}

TEST(RemoteRequestHead, ParseTable) {
    // For both headers the last line decides, even when it carries nothing usable: a later Basic
    // or empty Authorization clears an earlier token, and a later "h2c" clears the upgrade. Header
    // names match in any case, but the scheme only as "Bearer" or "bearer". The upgrade value must
    // be "websocket" as a whole, so a list does not count. The path runs to the next space, which
    // makes it empty after two spaces, and a missing version is tolerated.
    const struct {
        const char* name;
        std::string head;
        bool ok;
        std::string method;
        std::string path;
        std::optional<std::string> bearer;
        bool upgrade;
    } cases[] = {
        {"plain", "GET /v1/tv/state?x=1 HTTP/1.1\r\nHost: a", true, "GET", "/v1/tv/state?x=1", std::nullopt,
         false},
        {"no space", "GET\r\nHost: a", false, "", "", std::nullopt, false},
        {"two spaces", "GET  HTTP/1.1", true, "GET", "", std::nullopt, false},
        {"no version", "GET /p", true, "GET", "/p", std::nullopt, false},
        {"not utf-8", "GET /\xff HTTP/1.1", false, "", "", std::nullopt, false},
        {"Bearer", "GET / HTTP/1.1\r\nAuthorization: Bearer abc", true, "GET", "/", "abc", false},
        {"bearer", "GET / HTTP/1.1\r\nauthorization: bearer abc", true, "GET", "/", "abc", false},
        {"BEARER", "GET / HTTP/1.1\r\nAuthorization: BEARER abc", true, "GET", "/", std::nullopt, false},
        {"padded", "GET / HTTP/1.1\r\nAuthorization: bearer    abc  ", true, "GET", "/", "abc", false},
        {"empty token", "GET / HTTP/1.1\r\nAuthorization: Bearer  x\r\nAuthorization: Bearer ", true, "GET",
         "/", std::nullopt, false},
        {"later basic", "GET / HTTP/1.1\r\nAuthorization: Bearer abc\r\nAuthorization: Basic eA==", true,
         "GET", "/", std::nullopt, false},
        {"later bearer wins", "GET / HTTP/1.1\r\nAuthorization: Bearer a\r\nAuthorization: Bearer b", true,
         "GET", "/", "b", false},
        {"spaced name", "GET / HTTP/1.1\r\n  AUTHORIZATION  : Bearer a", true, "GET", "/", "a", false},
        {"upgrade any case", "POST /x HTTP/1.1\r\nUpgrade: WebSocket", true, "POST", "/x", std::nullopt,
         true},
        {"upgrade list", "GET / HTTP/1.1\r\nUpgrade: websocket, h2c", true, "GET", "/", std::nullopt, false},
        {"upgrade reset", "GET / HTTP/1.1\r\nUpgrade: websocket\r\nUpgrade: h2c", true, "GET", "/",
         std::nullopt, false},
        {"line without colon", "GET / HTTP/1.1\r\nnonsense\r\nUpgrade: websocket", true, "GET", "/",
         std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto parsed = remote::server::parse_head(c.head);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.name;
        // Rows that expect a failure have no parsed head to compare, and their remaining columns
        // are only fillers.
        if (!parsed) {
            continue;
        }
        EXPECT_EQ(parsed->method, c.method) << c.name;
        EXPECT_EQ(parsed->path, c.path) << c.name;
        EXPECT_EQ(parsed->bearer, c.bearer) << c.name;
        EXPECT_EQ(parsed->upgrade, c.upgrade) << c.name;
    }
}

TEST(RemoteBase64, StrictDecoding) {
    // An empty text is a success with no bytes, distinct from the missing value that marks a
    // refusal. In "Zh==" the "h" stands for 33, binary 100001, whose low four bits belong to no
    // byte and must be zero; "g", 32, meets that. In "Zm9=" the "9" is 61, which leaves a stray
    // low bit, while "8", 60, does not.
    const struct {
        const char* text;
        std::optional<std::string> bytes;
    } cases[] = {
        {"", std::string()},
        {"Zg==", std::string("f")},
        {"Zm8=", std::string("fo")},
        {"Zm9v", std::string("foo")},
        {"+/+/", std::string("\xfb\xff\xbf")},
        {"Zg", std::nullopt},    // padding missing
        {"Zh==", std::nullopt},  // stray bits in the last character
        {"Zm9=", std::nullopt},  // the same with one pad
        {"Zg==Zg==", std::nullopt},
        {"Z===", std::nullopt},
        {"Zm9v\n", std::nullopt},
        {"Zm-v", std::nullopt},  // URL alphabet
        {"=m9v", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(runtime::decode_base64(c.text), c.bytes) << c.text;
    }
}

TEST(RemoteRecentAchievements, TenMinutesSignedInListOrder) {
    const std::int64_t now = 1'700'000'000'000;
    auto item = [](const char* id, std::int64_t at) {
        remote::Achievement a;
        a.id = id;
        a.unlocked_at = at;
        return a;
    };
    // Ten minutes are 600,000 ms, and an age of exactly that is kept. The future item has an age
    // of -5,000, which is below the limit only in signed arithmetic; unsigned it would wrap to a
    // huge age and be dropped.
    const std::vector<remote::Achievement> list{item("old", now - 600'001), item("edge", now - 600'000),
                                                item("fresh", now - 599'999), item("future", now + 5'000)};
    std::vector<std::string> kept;
    for (const auto& a : remote::server::recent_achievements(list, now)) {
        kept.push_back(a.id);
    }
    EXPECT_EQ(kept, (std::vector<std::string>{"edge", "fresh", "future"}));
}

TEST(RemoteHttpResponse, ExactBytes) {
    EXPECT_EQ(remote::server::write_http_response("404 Not Found", "text/plain", "not found"),
              "HTTP/1.1 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: 9\r\n"
              "Cache-Control: no-store\r\nConnection: close\r\n\r\nnot found");
    // The body holds a zero byte, so both strings need an explicit length or they would end there.
    // The 110 bytes are 108 of head, blank line included, and 2 of body.
    EXPECT_EQ(remote::server::write_http_response("200 OK", "image/jpeg", std::string("\0\1", 2)),
              std::string("HTTP/1.1 200 OK\r\nContent-Type: image/jpeg\r\nContent-Length: 2\r\n"
                          "Cache-Control: no-store\r\nConnection: close\r\n\r\n\0\1",
                          110));
}

TEST(RemotePairRequest, NameAndPlatformChecks) {
    // Seventy letters of two bytes each make 140 bytes. The expected 128 bytes are 64 whole
    // letters, so the limit counts characters and not bytes.
    const std::string seventy_e_acute = [] {
        std::string s;
        for (int i = 0; i < 70; ++i) {
            s += "\xc3\xa9";
        }
        return s;
    }();
    // A missing result means the request is refused. White space is trimmed before the check for
    // an empty name, so three spaces fail like no name at all, and the platform must match in
    // lower case. The em space literals are split because the "De" of "Desk" would be read as more
    // hex digits.
    const struct {
        std::string name;
        std::string platform;
        std::optional<std::string> stored;
    } cases[] = {
        {"Anna's phone", "ios", "Anna's phone"},
        {"  Tab  ", "android", "Tab"},
        {"\xe2\x80\x83"
         "Desk"
         "\xe2\x80\x83",
         "desktop", "Desk"},  // em spaces are white space too
        {"Phone", "iOS", std::nullopt},
        {"Phone", "roku", std::nullopt},
        {"   ", "ios", std::nullopt},
        {"", "ios", std::nullopt},
        {std::string(70, 'n'), "ios", std::string(64, 'n')},
        {seventy_e_acute, "ios", seventy_e_acute.substr(0, 128)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(remote::server::pair_request_name(c.name, c.platform), c.stored)
            << c.name << "/" << c.platform;
    }
}

}  // namespace
