// The Steam sign-in: the login URL, reading the callback, the provider's answer, and whole attempts against
// the fake provider and Steam, with a browser stand-in and forged callbacks sent straight to the listener.
#include "auth/openid.h"

#include <chrono>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include "auth/local_server.h"
#include "auth/sign_in.h"
#include "auth/user.h"
#include "db/db_test_support.h"
#include "support/accounts_world.h"
#include "support/run_awaitable.h"

namespace {

using namespace std::chrono_literals;
using accounts_test::kKeyAccount;
using accounts_test::players_reply;
using accounts_test::World;
using auth::openid::Params;
using test_support::FakeResponse;
using test_support::FakeSteam;

// The same id is used for the player reply and the expected results, so a completed sign-in can be
// traced from the assertion to the stored user.
constexpr const char* kSteamId = "76561197960287930";

// The whole URL is compared as text, which fixes the order of the parameters and their encoding.
TEST(OpenIdLoginUrl, ParametersInOrderFormEncoded) {
    const auth::openid::Provider provider = auth::openid::provider_at("https://steamcommunity.com/openid");
    EXPECT_EQ(provider.endpoint, "https://steamcommunity.com/openid/login");
    EXPECT_EQ(provider.identity_prefix, "https://steamcommunity.com/openid/id/");
    // The state travels inside return_to, so the provider hands it back with the callback. That
    // inner URL is encoded as one value: its own "?" and "=" become %3F and %3D.
    EXPECT_EQ(auth::openid::login_url(provider, 4000, "0123abcd"),
              "https://steamcommunity.com/openid/login"
              "?openid.ns=http%3A%2F%2Fspecs.openid.net%2Fauth%2F2.0"
              "&openid.mode=checkid_setup"
              "&openid.return_to=http%3A%2F%2Flocalhost%3A4000%2Fauth%2Fcallback%3Fstate%3D0123abcd"
              "&openid.realm=http%3A%2F%2Flocalhost%3A4000%2F"
              "&openid.identity=http%3A%2F%2Fspecs.openid.net%2Fauth%2F2.0%2Fidentifier_select"
              "&openid.claimed_id=http%3A%2F%2Fspecs.openid.net%2Fauth%2F2.0%2Fidentifier_select");
    // Form encoding, not path encoding: a space becomes "+", the characters * - . _ stay, "~" and
    // "!" are escaped, and é becomes its two UTF-8 bytes.
    EXPECT_EQ(auth::openid::form_encode("a b*-._~!é"), "a+b*-._%7E%21%C3%A9");
    const auto a = auth::openid::new_state();
    const auto b = auth::openid::new_state();
    ASSERT_TRUE(a && b);
    // The wrong state used among the forged callbacks below has this same length, so it fails by
    // its value and not by its size.
    EXPECT_EQ(a->size(), 32u);
    EXPECT_NE(*a, *b);
}

// The target is the second word of the first line, and a missing one reads as "/". In the third
// case the path stands on the second line and must not be picked up.
TEST(OpenIdCallbackReading, TargetOfTheFirstLine) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "/"},
        {"GET", "/"},
        {"GET\r\n/auth/callback", "/"},
        {"GET /auth/callback?a=1 HTTP/1.1\r\nHost: x\r\n\r\n", "/auth/callback?a=1"},
        {"  GET \t  /x   HTTP/1.1", "/x"},
        {"GET\xC2\xA0/nbsp HTTP/1.1", "/nbsp"},                   // U+00A0 is white space
        {"GET\xE3\x80\x80/ideo HTTP/1.1", "/ideo"},               // U+3000 too
        {"GET /\xFF\xFE HTTP/1.1", "/\xEF\xBF\xBD\xEF\xBF\xBD"},  // one U+FFFD per invalid byte
    };
    for (const auto& [bytes, target] : cases) {
        EXPECT_EQ(auth::openid::request_target(bytes), target) << bytes;
    }
}

// A request target is untrusted text, so parsing must be able to refuse it; the last part checks
// how the query is decoded.
TEST(OpenIdCallbackReading, UrlValidityAndQueryDecoding) {
    struct Case {
        std::string target;
        bool valid;
        std::string path;
    };
    const std::vector<Case> cases = {
        {"/auth/callback?x=1", true, "/auth/callback"},
        {"/", true, "/"},
        {"?x=1", true, "/"},
        {"#frag", true, "/"},
        {"*", false, ""},
        {"abc", false, ""},
        {"5/", true, ""},      // port 40005
        {"99/", false, ""},    // port 400099
        {"@host/", true, ""},  // localhost:4000 becomes user info
        {"@/", false, ""},     // no host left
    };
    for (const auto& c : cases) {
        const auto url = auth::openid::parse_callback(4000, c.target);
        ASSERT_EQ(url.has_value(), c.valid) << c.target;
        if (url) {
            EXPECT_EQ(url->path, c.path) << c.target;
        }
    }
    const auto url = auth::openid::parse_callback(4000, "/auth/callback?a=1&a=2&&b&c=%41+%zz&%FF=x#a=9");
    ASSERT_TRUE(url);
    // The last "a" wins, the empty piece between the two ampersands is dropped, and "b" without
    // "=" gets an empty value. In "c", %41 becomes A and "+" a space, while the broken %zz stays
    // as typed. The byte FF turns into U+FFFD, and the fragment after "#" is not read.
    EXPECT_EQ(url->params, (Params{{"a", "2"}, {"b", ""}, {"c", "A %zz"}, {"\xEF\xBF\xBD", "x"}}));
}

// The provider's answer is a list of key:value lines. Space around key and value is ignored, but
// the value is case-sensitive.
TEST(OpenIdProviderAnswer, EveryIsValidLineMustSayTrue) {
    struct Case {
        std::uint16_t status;
        std::string body;
        bool valid;
    };
    // One false line spoils the answer whether it comes first or last, and an answer without the
    // line confirms nothing. The status must be a success too: 204 passes, while 302 and 500 fail
    // even with a true line.
    const std::vector<Case> cases = {
        {200, "ns:http://specs.openid.net/auth/2.0\nis_valid:true\n", true},
        {200, "is_valid : true \r\n", true},
        {204, "is_valid:true", true},
        {200, "is_valid:True\n", false},
        {200, "is_valid:false\nis_valid:true\n", false},
        {200, "is_valid:true\nis_valid:false\n", false},
        {200, "ns:http://specs.openid.net/auth/2.0\n", false},
        {500, "is_valid:true\n", false},
        {302, "is_valid:true\n", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(auth::openid::provider_confirms(c.status, c.body), c.valid) << c.status << " " << c.body;
    }
    // Only openid.* parameters go back to the provider, with the mode replaced.
    const Params params{{"state", "s"}, {"openid.mode", "id_res"}, {"openid.sig", "a+b/c="}, {"x", "y"}};
    // The signature has to reach the provider unchanged, so its "+" is sent as %2B; a bare "+"
    // would be decoded as a space.
    EXPECT_EQ(auth::openid::check_authentication_body(params),
              "openid.mode=check_authentication&openid.sig=a%2Bb%2Fc%3D");
}

// The query of a URL, decoded.
Params query_of(const std::string& url) {
    // Without a "?" find gives npos, and npos + 1 wraps to 0, so the whole string is read as a
    // query.
    return auth::openid::parse_form(url.substr(url.find('?') + 1));
}

// Sends raw bytes to the listener in pieces and reads the whole reply.
std::string send_raw(std::uint16_t port, const std::vector<std::string>& pieces) {
    // The client blocks and has its own io_context, so it is independent of the loop that serves
    // the callback.
    boost::asio::io_context io;
    boost::asio::ip::tcp::socket socket(io);
    socket.connect({boost::asio::ip::address_v4::loopback(), port});
    for (const auto& piece : pieces) {
        boost::asio::write(socket, boost::asio::buffer(piece));
        // The pause gives each piece time to arrive by itself, so the listener has to join several
        // reads.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    boost::system::error_code error;
    // Closing the sending side tells the listener that nothing more will come. The empty request
    // below depends on it, since no byte is sent there.
    socket.shutdown(boost::asio::ip::tcp::socket::shutdown_send, error);
    std::string reply;
    // Reading to the end always finishes with an error, normally end of file, so the code is taken
    // but not checked; what arrived before it is in the reply.
    boost::asio::read(socket, boost::asio::dynamic_buffer(reply), error);
    return reply;
}

// Prepares a world in which a sign-in succeeds; each test then spoils or watches one part of it.
class SignIn : public ::testing::Test {
  protected:
    void SetUp() override {
        w_.keys.put(kKeyAccount, "KEY");
        w_.steam.reply(FakeSteam::kPlayerSummaries, 200, players_reply(kSteamId));
        // A response object without a game count is how hidden game details look, which is why the
        // round trip expects game_details_private to be true.
        w_.steam.reply(FakeSteam::kOwnedGames, 200, R"({"response":{}})");
    }

    // A new attempt: its login URL, port and return address.
    struct Attempt {
        std::string url;
        std::uint16_t port = 0;
        std::string return_to;
    };
    // Starts an attempt through the command, as the app does, and recovers the port from the login
    // URL, since the listener's port is known only from there.
    Attempt start() {
        const auto reply = w_.call("auth_sign_in_start");
        EXPECT_TRUE(reply.ok) << reply.json;
        Attempt a;
        a.url = nlohmann::json::parse(reply.json).get<std::string>();
        a.return_to = query_of(a.url).at("openid.return_to");
        // After the prefix is cut off, stoi reads digits and stops at the slash:
        // "4000/auth/callback" gives 4000.
        a.port = static_cast<std::uint16_t>(
            std::stoi(a.return_to.substr(std::string("http://localhost:").size())));
        return a;
    }

    // The event after `count` earlier ones, waiting up to a bound that only guards against a hang.
    std::pair<std::string, std::string> event(std::size_t count) {
        // The event can arrive after the reply to the browser, so this polls every 10 ms, 500
        // times at most, about five seconds. Callers take the count before they act, which makes
        // the index point at the new event.
        for (int i = 0; i < 500 && w_.app.emitted().size() <= count; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const auto events = w_.app.emitted();
        EXPECT_GT(events.size(), count);
        // An empty pair instead of an index past the end lets the caller's own expectations fail.
        return events.size() > count ? events[count] : std::pair<std::string, std::string>{};
    }

    // The assertion the provider would send back for this attempt, with the attempt's state beside it.
    std::map<std::string, std::string> assertion(const Attempt& attempt) {
        auto params = w_.openid.assertion(attempt.return_to);
        // In a real callback the state stands in the query of return_to, next to the provider's
        // parameters, so it is added here in the same place.
        params["state"] = query_of(attempt.return_to).at("state");
        return params;
    }

    // Builds the raw request a browser would send. The values are encoded here, so the cases can
    // put plain text into the map.
    static std::string request_for(const std::string& path,
                                   const std::map<std::string, std::string>& params) {
        std::vector<std::pair<std::string, std::string>> pairs(params.begin(), params.end());
        return "GET " + path + "?" + test_support::form_body(pairs) + " HTTP/1.1\r\nHost: localhost\r\n\r\n";
    }

    World w_;
};

TEST_F(SignIn, BrowserRoundTripSignsTheUserIn) {
    const Attempt attempt = start();
    EXPECT_TRUE(attempt.url.starts_with(w_.openid.login_endpoint() + "?openid.ns="));
    EXPECT_TRUE(attempt.return_to.starts_with("http://localhost:" + std::to_string(attempt.port) +
                                              "/auth/callback?state="));

    // The browser: the provider redirects it to the listener, which answers with the page.
    const auto page = test_support::run_awaitable(w_.http.send(runtime::HttpRequest(attempt.url)));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    EXPECT_NE(page->body.find("You&rsquo;re signed in."), std::string::npos);
    EXPECT_EQ(page->header("content-type"), "text/html; charset=utf-8");

    const auto [name, payload] = event(0);
    EXPECT_EQ(name, "auth://signed-in");
    EXPECT_EQ(
        payload,
        R"({"steam_id":"76561197960287930","persona_name":"Gordon","avatar_url":"https://avatars.example/g.jpg",)"
        R"("game_details_private":true,"created_at":1700000000})");
    EXPECT_EQ(db_test::rows(*w_.db, "SELECT steam_id, game_details_private FROM user"),
              (db_test::Rows{{kSteamId, "1"}}));

    // The provider saw only openid.* parameters, the mode switched to check_authentication.
    const auto checks = w_.openid.checks();
    ASSERT_EQ(checks.size(), 1u);
    EXPECT_EQ(checks[0].at("openid.mode"), "check_authentication");
    // The state is for the listener alone and must not be passed on to the provider.
    EXPECT_FALSE(checks[0].contains("state"));
    // The probe asked GetOwnedGames with exactly the key and the Steam id.
    const auto probes = w_.steam.requests(FakeSteam::kOwnedGames);
    ASSERT_EQ(probes.size(), 1u);
    EXPECT_EQ(probes[0].query, (test_support::QueryPairs{{"key", "KEY"}, {"steamid", kSteamId}}));
    EXPECT_TRUE(w_.log.lines().empty());
}

TEST_F(SignIn, ARequestLineSplitOverSeveralReadsStillSignsIn) {
    const Attempt attempt = start();
    const std::string request = request_for("/auth/callback", assertion(attempt));
    // The first cut, after ten characters, falls right behind "GET /auth/", in the middle of the
    // path. The listener must gather input until the request line is complete.
    const std::string reply =
        send_raw(attempt.port, {request.substr(0, 10), request.substr(10, 40), request.substr(50)});
    EXPECT_TRUE(reply.starts_with("HTTP/1.1 200 OK\r\n"));
    EXPECT_EQ(event(0).first, "auth://signed-in");
}

// Every case starts from a valid assertion and changes what its name says, so the code it ends
// with can be put down to that change.
TEST_F(SignIn, ForgedOrFailedCallbacksEndWithTheirCodeAndKeepTheUser) {
    // An earlier user is stored first; the last check of this test shows that no failed attempt
    // replaced it.
    ASSERT_TRUE(auth::save_user(*w_.db, db::User{"111", "Before", "a", false, 1}));
    using Mutate = std::function<std::string(const Attempt&, std::map<std::string, std::string>)>;
    const auto at = [](std::string path) {
        return [path](const Attempt&, std::map<std::string, std::string> p) { return request_for(path, p); };
    };
    // Gives a request with one parameter changed: a value replaces it, nullopt removes it.
    const auto with = [](std::string name, std::optional<std::string> value) {
        return [name, value](const Attempt&, std::map<std::string, std::string> p) {
            if (value) {
                p[name] = *value;
            } else {
                p.erase(name);
            }
            return request_for("/auth/callback", p);
        };
    };
    // The digits are those of a valid id, and the case sets both claimed_id and identity to this
    // URL. The two agree, so the foreign prefix is what gets it refused.
    const std::string evil_id = "https://evil.example/openid/id/76561197960287930";
    // The provider field scripts the answer to check_authentication; only the last two cases,
    // which send a correct callback, fill it.
    struct Case {
        std::string name;
        Mutate request;
        std::vector<FakeResponse> provider{};
        std::string code;
    };
    // The signed list in "missing signed field" leaves out return_to. An empty request reads as
    // the target "/" without parameters, and it ends as unexpected_mode, not as invalid_callback
    // like the path "/other". The target "*" gives no valid URL at all.
    const std::vector<Case> cases = {
        {"wrong path", at("/other"), {}, "invalid_callback"},
        {"missing state", with("state", std::nullopt), {}, "invalid_callback"},
        {"wrong state", with("state", "00000000000000000000000000000000"), {}, "invalid_callback"},
        {"other return_to",
         with("openid.return_to", "http://localhost:1/auth/callback?state=x"),
         {},
         "invalid_callback"},
        {"wrong op_endpoint",
         with("openid.op_endpoint", "https://evil.example/openid/login"),
         {},
         "malformed_steam_id"},
        {"claimed_id on another prefix",
         [&](const Attempt&, std::map<std::string, std::string> p) {
             p["openid.claimed_id"] = evil_id;
             p["openid.identity"] = evil_id;
             return request_for("/auth/callback", p);
         },
         {},
         "malformed_steam_id"},
        {"bare digits", with("openid.claimed_id", "7656119796"), {}, "malformed_steam_id"},
        {"identity differs", with("openid.identity", "x"), {}, "malformed_steam_id"},
        {"missing signed field",
         with("openid.signed", "op_endpoint,claimed_id,identity,response_nonce,assoc_handle"),
         {},
         "bad_signature"},
        {"cancel", with("openid.mode", "cancel"), {}, "unexpected_mode"},
        {"empty request", [](const Attempt&, auto) { return std::string(); }, {}, "unexpected_mode"},
        {"target into the port",
         [](const Attempt&, auto) { return std::string("GET * HTTP/1.1\r\n\r\n"); },
         {},
         "invalid_callback"},
        {"provider says false then true",
         at("/auth/callback"),
         {FakeResponse{.status = 200, .body = "is_valid:false\nis_valid:true\n"}},
         "bad_signature"},
        {"provider status 500",
         at("/auth/callback"),
         {FakeResponse{.status = 500, .body = "is_valid:true\n"}},
         "bad_signature"},
    };
    for (const auto& c : cases) {
        w_.openid.script_check(c.provider);
        const std::size_t before = w_.app.emitted().size();
        const Attempt attempt = start();
        // The assertion is made for this very attempt, because each one has its own state and
        // return address.
        const std::string reply = send_raw(attempt.port, {c.request(attempt, assertion(attempt))});
        EXPECT_NE(reply.find("Sign-in didn&rsquo;t complete."), std::string::npos) << c.name;
        const auto [name, payload] = event(before);
        EXPECT_EQ(name, "auth://error") << c.name;
        // The browser sees the same page for each failure; the code reaches the app only through
        // the event, as a JSON string.
        EXPECT_EQ(payload, nlohmann::json(c.code).dump()) << c.name;
    }
    EXPECT_EQ(db_test::rows(*w_.db, "SELECT steam_id FROM user"), (db_test::Rows{{"111"}}));
    EXPECT_TRUE(w_.log.lines().empty());
}

TEST_F(SignIn, AResponseNonceIsAcceptedOnce) {
    // No listener runs here. The port and the state are made-up values that only have to match the
    // callback built below.
    const auth::openid::Expected expected{4000, "st", auth::openid::provider_at(w_.openid.base())};
    const std::string return_to = auth::openid::return_to(4000, "st");
    auth::openid::CallbackUrl callback{"/auth/callback", {}};
    for (const auto& [k, v] : w_.openid.assertion(return_to)) {
        callback.params[k] = v;
    }
    callback.params["state"] = "st";
    const auto first = test_support::run_awaitable(auth::verify(w_.http, callback, expected, *w_.nonces));
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, kSteamId);
    // Callback, expected values and nonce store are the same as in the first call; the nonce
    // remembered from that call is what makes the difference.
    const auto replay = test_support::run_awaitable(auth::verify(w_.http, callback, expected, *w_.nonces));
    ASSERT_FALSE(replay);
    EXPECT_EQ(auth::error_code(replay.error()), "bad_signature");
}

// The first pass never connects, the second connects but stalls within the request line. Both must
// end at the deadline with the same event.
TEST_F(SignIn, NoConnectionOrNoRequestLineBeforeTheDeadlineIsATimeout) {
    for (const bool connect : {false, true}) {
        const std::size_t before = w_.app.emitted().size();
        // The attempt is started directly and not through the command, so that it can be given a
        // deadline of 100 ms.
        auth::local_server::Attempt attempt{w_.app, w_.db, w_.product_deps(), *w_.nonces,
                                            auth::openid::provider_at(w_.openid.base())};
        const auto url = auth::local_server::start(w_.tasks, w_.io.executor(), std::move(attempt),
                                                   std::chrono::milliseconds(100));
        ASSERT_TRUE(url);
        // Declared before the socket so that it is destroyed after it; a socket must not outlive
        // its io_context.
        boost::asio::io_context io;
        std::optional<boost::asio::ip::tcp::socket> idle;
        if (connect) {
            const auto return_to = query_of(*url).at("openid.return_to");
            const auto port = static_cast<std::uint16_t>(std::stoi(return_to.substr(17)));
            idle.emplace(io);
            idle->connect({boost::asio::ip::address_v4::loopback(), port});
            // No line end is sent, and the socket stays open until the event has been checked;
            // closing it earlier would end the input before the deadline does.
            boost::asio::write(*idle, boost::asio::buffer(std::string("GET /auth/callback?")));
        }
        EXPECT_EQ(event(before), (std::pair<std::string, std::string>{"auth://error", R"("auth_timeout")"}));
    }
}

// Stopping the tasks has to end a server that still waits for its browser, quietly, because nobody
// is left to act on an event.
TEST_F(SignIn, TheExitEndsAWaitingCallbackServerWithoutAnEvent) {
    const std::size_t before = w_.app.emitted().size();
    auth::local_server::Attempt attempt{w_.app, w_.db, w_.product_deps(), *w_.nonces,
                                        auth::openid::provider_at(w_.openid.base())};
    ASSERT_TRUE(auth::local_server::start(w_.tasks, w_.io.executor(), std::move(attempt)));
    EXPECT_EQ(w_.tasks.running(), 1U);
    w_.tasks.stop();
    // Only after the join has the server ended, so the event count that follows is final. The ten
    // seconds are an upper bound, not a wait.
    EXPECT_TRUE(w_.tasks.join(std::chrono::steady_clock::now() + 10s)) << "the server waits for its browser";
    EXPECT_EQ(w_.app.emitted().size(), before);

    // After the exit's stop no attempt starts: no URL leads the browser to a port that nobody serves.
    auth::local_server::Attempt late{w_.app, w_.db, w_.product_deps(), *w_.nonces,
                                     auth::openid::provider_at(w_.openid.base())};
    const auto refused = auth::local_server::start(w_.tasks, w_.io.executor(), std::move(late));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), boost::asio::error::operation_aborted);
}

// Calls the completion step directly with an id that counts as verified, so just the work after
// the provider's answer can fail.
TEST_F(SignIn, CompletionFailuresKeepTheStoredUser) {
    struct Case {
        // Runs after the defaults are in place and overrides one of them. The first case marks the
        // cache as holding no key, and that wins over the key in the store.
        std::function<void(World&)> arrange;
        std::string code;
    };
    const std::vector<Case> cases = {
        {[](World& w) { w.cache->set(std::nullopt); }, "no_api_key"},
        {[](World& w) { w.steam.reply(FakeSteam::kPlayerSummaries, 200, players_reply("")); }, "no_player"},
        {[](World& w) { w.steam.reply(FakeSteam::kPlayerSummaries, 403, ""); }, "invalid_api_key"},
        {[](World& w) { w.steam.reply(FakeSteam::kPlayerSummaries, 502, ""); }, "steam_error"},
    };
    for (const auto& c : cases) {
        // A new world for each case keeps one arrangement from leaking into the next.
        World w;
        w.keys.put(kKeyAccount, "KEY");
        w.steam.reply(FakeSteam::kPlayerSummaries, 200, players_reply(kSteamId));
        ASSERT_TRUE(auth::save_user(*w.db, db::User{"111", "Before", "a", false, 1}));
        c.arrange(w);
        const auto done =
            test_support::run_awaitable(auth::complete_sign_in(*w.db, w.product_deps(), kSteamId));
        ASSERT_FALSE(done) << c.code;
        EXPECT_EQ(auth::error_code(done.error()), c.code);
        EXPECT_EQ(db_test::rows(*w.db, "SELECT steam_id FROM user"), (db_test::Rows{{"111"}}));
    }
}

// The probe can only set the privacy flag. If it fails, by status or by a broken connection, the
// user is still signed in and the flag stays false.
TEST_F(SignIn, ThePrivacyProbeNeverFailsTheSignIn) {
    // Hidden means that the response object is there but its count is null or absent. A count of 0
    // is a visible, empty library, and a reply without the response object proves nothing.
    const std::vector<std::pair<FakeResponse, bool>> cases = {
        {FakeResponse{.status = 200, .body = R"({"response":{"game_count":null}})"}, true},
        {FakeResponse{.status = 200, .body = R"({"response":{"game_count":0}})"}, false},
        {FakeResponse{.status = 200, .body = R"({"other":{}})"}, false},
        {FakeResponse{.status = 403}, false},
        {FakeResponse{.status = 200, .mode = FakeResponse::Mode::reset}, false},
    };
    for (const auto& [reply, hidden] : cases) {
        w_.steam.reply(FakeSteam::kOwnedGames, reply);
        const auto user =
            test_support::run_awaitable(auth::complete_sign_in(*w_.db, w_.product_deps(), kSteamId));
        ASSERT_TRUE(user) << reply.body;
        EXPECT_EQ(user->game_details_private, hidden) << reply.status << " " << reply.body;
    }
}

}  // namespace
