// The debugging link against the loopback fake endpoint: which target is taken from the list, what the
// WebSocket exchange sends, and how every kind of incoming frame ends the exchange.
#include "steam_cdp/link.h"

#include <chrono>

#include <gtest/gtest.h>

#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_steam_debug.h"
#include "support/run_awaitable.h"

namespace {

using namespace std::chrono_literals;
using steam_cdp::SteamCdpError;
using test_support::FakeFrame;
using test_support::run_awaitable;
using Kind = SteamCdpError::Kind;
using Result = std::expected<nlohmann::json, SteamCdpError>;

// Exercises find_target and evaluate directly, with no dispatcher or settings in between. A test
// sets the list or the frames the fake endpoint serves, runs the call to its end and compares the
// result. evaluate looks up the target itself, so the list already decides whether a socket is
// opened; an unusable one ends in NotConnected. Once the socket is open, the incoming frames
// decide between a value, ScriptError and NotConnected.
class LinkTest : public ::testing::Test {
  protected:
    std::optional<std::string> target() { return run_awaitable(steam_cdp::find_target(link_)); }
    Result evaluate(std::string script = "1 + 1") {
        return run_awaitable(steam_cdp::evaluate(link_, std::move(script)));
    }

    test_support::FakeSteamDebug fake_;
    runtime::HttpClient http_;
    // Both limits are long for a loopback exchange, so they should not decide a result unless a
    // test lowers one.
    steam_cdp::Link link_{http_, fake_.base(), 5s, 5s};
};

TEST_F(LinkTest, TargetListRules) {
    const std::string ws = fake_.ws_url();
    struct Case {
        const char* what;
        unsigned status;
        std::string body;
        std::optional<std::string> target;
    };
    // The status is ignored and the body alone counts. It must be one JSON array with nothing but
    // white space around it, and the first entry titled SharedJSContext decides: if its URL is
    // absent or no string, the search does not go on to a later entry.
    const Case cases[] = {
        {"the shared context after a page", 200, test_support::shared_context_list(ws), ws},
        {"white space around the array", 200,
         " \n[{\"title\":\"SharedJSContext\",\"webSocketDebuggerUrl\":\"" + ws + "\"}]\n ", ws},
        {"an error status with a valid array is used", 500,
         "[{\"title\":\"SharedJSContext\",\"webSocketDebuggerUrl\":\"" + ws + "\"}]", ws},
        {"not an array", 200, "{\"title\":\"SharedJSContext\",\"webSocketDebuggerUrl\":\"" + ws + "\"}",
         std::nullopt},
        {"trailing garbage", 200,
         "[{\"title\":\"SharedJSContext\",\"webSocketDebuggerUrl\":\"" + ws + "\"}] x", std::nullopt},
        {"only the first shared context counts", 200,
         "[{\"title\":\"SharedJSContext\"},{\"title\":\"SharedJSContext\",\"webSocketDebuggerUrl\":\"" + ws +
             "\"}]",
         std::nullopt},
        {"a URL that is no string", 200, R"([{"title":"SharedJSContext","webSocketDebuggerUrl":7}])",
         std::nullopt},
        {"no shared context", 200, R"([{"title":"Steam","webSocketDebuggerUrl":"ws://127.0.0.1:1/x"}])",
         std::nullopt},
        {"an empty body", 404, "", std::nullopt},
    };
    for (const auto& c : cases) {
        fake_.target_list(c.status, c.body);
        EXPECT_EQ(target(), c.target) << c.what;
    }
    const auto requests = fake_.target_requests();
    // One request for each case, so a list that yields no target is not fetched again.
    ASSERT_EQ(requests.size(), std::size(cases));
    for (const auto& request : requests) {
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.target, "/json");
        // The streamed part is evaluated only when the check fails, which is when the header
        // exists, so the dereference is valid.
        EXPECT_FALSE(request.header("user-agent")) << *request.header("user-agent");
    }
}

TEST_F(LinkTest, UnreachableEndpointIsNotConnectedAtOnce) {
    steam_cdp::Link closed{http_, "http://127.0.0.1:" + std::to_string(test_support::closed_port()), 5s, 5s};
    EXPECT_EQ(run_awaitable(steam_cdp::find_target(closed)), std::nullopt);
    // find_target gives a bare nullopt with no reason; evaluate turns the same failure into an
    // error kind.
    const auto result = run_awaitable(steam_cdp::evaluate(closed, "1"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, Kind::NotConnected);
}

TEST_F(LinkTest, OnlyLoopbackWebSocketUrlsAreConnected) {
    const std::string path = "/devtools/page/SHARED";
    const std::string fake_port = fake_.base().substr(fake_.base().rfind(':') + 1);
    for (const std::string& url :
         {"wss://127.0.0.1:" + fake_port + path, "http://127.0.0.1:" + fake_port + path,
          "ws://127.0.0.2:" + fake_port + path, "ws://example.com:" + fake_port + path,
          "ws://127.0.0.1@example.com:" + fake_port + path, std::string("garbage")}) {
        fake_.target_list(200, R"([{"title":"SharedJSContext","webSocketDebuggerUrl":")" + url + "\"}]");
        const auto result = evaluate();
        ASSERT_FALSE(result) << url;
        EXPECT_EQ(result.error().kind, Kind::NotConnected) << url;
    }
    EXPECT_EQ(fake_.socket_count(), 0U);
    // The same server named as localhost is accepted.
    fake_.target_list(200, R"([{"title":"SharedJSContext","webSocketDebuggerUrl":"ws://localhost:)" +
                               fake_port + path + "\"}]");
    EXPECT_TRUE(evaluate());
    EXPECT_EQ(fake_.socket_count(), 1U);
}

TEST_F(LinkTest, RequestIsExactAndHandshakeIsPlain) {
    fake_.frames(test_support::FakeSteamDebug::reply_with_value("2"));
    // The quotes and the newline must be escaped for JSON, and the braces must survive as they
    // are, which they would not if the script were used as a format string.
    const auto result = evaluate("say(\"{}\")\n");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, 2);
    ASSERT_EQ(fake_.evaluations().size(), 1U);
    // The text can be compared exactly because nlohmann::json writes object keys in sorted order
    // by default. awaitPromise makes the reply wait for a promise to settle, and returnByValue
    // asks for the value itself instead of a handle to an object in the page.
    EXPECT_EQ(
        fake_.evaluations()[0],
        R"({"id":1,"method":"Runtime.evaluate","params":{"awaitPromise":true,"expression":"say(\"{}\")\n",)"
        R"("returnByValue":true}})");
    const auto handshake = fake_.handshakes().at(0);
    EXPECT_EQ(handshake.target, "/devtools/page/SHARED");
    // 13 is the protocol version that the WebSocket standard requires in this header.
    EXPECT_EQ(handshake.header("sec-websocket-version"), "13");
    for (const char* absent :
         {"origin", "sec-websocket-protocol", "sec-websocket-extensions", "user-agent"}) {
        EXPECT_FALSE(handshake.header(absent)) << absent;
    }
}

TEST_F(LinkTest, IncomingFrames) {
    const std::string reply = R"({"id":1,"result":{"result":{"type":"number","value":42}}})";
    struct Case {
        const char* what;
        std::vector<FakeFrame> frames;
        Result expected;
    };
    const auto text = [](std::string payload) {
        return FakeFrame{FakeFrame::Kind::text, std::move(payload)};
    };
    const auto fails = [](Kind kind) { return Result(std::unexpected(SteamCdpError{kind})); };
    // Frames are read in order until one settles the result. Decoys carry a different value from
    // the true reply: the binary frame and the one with id 1.0 would give 1, so 42 proves they
    // were passed over. The text that is not JSON is followed by a good reply to show that it ends
    // the exchange and is not skipped. A protocol error reply counts as a null value, while
    // exceptionDetails fails the call unless it is null.
    const Case cases[] = {
        {"events and other ids before the reply",
         {text(R"({"method":"Runtime.consoleAPICalled","params":{}})"), text(R"({"id":2,"result":{}})"),
          text("[1]"), text(reply)},
         42},
        {"binary and ping frames are skipped",
         {{FakeFrame::Kind::binary, R"({"id":1,"result":{"result":{"value":1}}})"},
          {FakeFrame::Kind::ping, "p"},
          text(reply)},
         42},
        {"id 1.0 is not the reply", {text(R"({"id":1.0,"result":{"result":{"value":1}}})"), text(reply)}, 42},
        {"text that is not JSON fails at once", {text("{oops"), text(reply)}, fails(Kind::ScriptError)},
        {"an error reply yields null", {text(R"({"id":1,"error":{"code":-32000,"message":"x"}})")}, nullptr},
        {"exceptionDetails null is no exception",
         {text(R"({"id":1,"result":{"result":{"value":"v"},"exceptionDetails":null}})")},
         "v"},
        {"exceptionDetails present",
         {text(R"({"id":1,"result":{"result":{"type":"object"},"exceptionDetails":{"text":"Uncaught"}}})")},
         fails(Kind::ScriptError)},
        {"a result without a value", {text(R"({"id":1,"result":{"result":{"type":"undefined"}}})")}, nullptr},
        {"the peer closes before replying", {{FakeFrame::Kind::close, ""}}, fails(Kind::NotConnected)},
    };
    for (const auto& c : cases) {
        fake_.frames(c.frames);
        // The whole expected is compared, so a value where an error belongs fails the check just
        // as a wrong kind does.
        EXPECT_EQ(evaluate(), c.expected) << c.what;
    }
}

TEST_F(LinkTest, DeadlineBoundsSilenceButNotAReplyAlreadyRead) {
    // The fixture is built anew for each test, so the shorter limit stays here. It still has to
    // leave room for a full loopback exchange, because the second half needs its reply to arrive
    // in time.
    link_.exchange_limit = 300ms;
    fake_.frames({{FakeFrame::Kind::hold, ""}});
    // The peer accepts the socket and then sends nothing, so only the limit can end the wait; that
    // counts as NotConnected, the same as a closed connection.
    const auto silent = evaluate();
    ASSERT_FALSE(silent);
    EXPECT_EQ(silent.error().kind, Kind::NotConnected);

    // The peer never answers the close: the value read before it still stands.
    auto frames = test_support::FakeSteamDebug::reply_with_value(R"({"ok":true})");
    frames.push_back({FakeFrame::Kind::hold, ""});
    fake_.frames(frames);
    // The limit may run out while the close goes unanswered, but that must not replace a value
    // already read with an error.
    const auto held = evaluate();
    ASSERT_TRUE(held);
    EXPECT_EQ(*held, nlohmann::json::parse(R"({"ok":true})"));
}

}  // namespace
