// The poll commands and the store search through the dispatcher: the poll id rule, the mapping of the
// service's replies to code texts and records, the device token, and the exact requests sent.

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "polls/request.h"
#include "polls_fixture.h"

namespace polls_test {
namespace {

using test_support::FakeResponse;

const std::string kPollsPath = "/lumenhaven/polls";
// Objects of one file are initialised in the order they are written, so this must stay below
// kPollsPath.
const std::string kPollPath = kPollsPath + "/" + kPoll;

using PollCommands = PollWorld;

// Every command that takes a poll id, with arguments that are otherwise valid.
std::vector<std::pair<std::string, nlohmann::json>> commands_with(const std::string& poll_id) {
    // The order matters: the malformed-id test compares the requests sent with this list by
    // position.
    return {
        {"poll_get", {{"pollId", poll_id}}},
        {"poll_close", {{"pollId", poll_id}}},
        {"poll_suggest", {{"pollId", poll_id}, {"appId", 440}, {"name", "Gamma"}}},
        {"poll_ballot", {{"pollId", poll_id}, {"appIds", {440}}}},
        {"poll_report", {{"pollId", poll_id}, {"appIds", {440}}}},
    };
}

// The id is checked first. Token and user are both in place, so the id is the only thing that can
// make a command fail, and the counts below show that it failed before any other work.
TEST_F(PollCommands, AMalformedPollIdIsNotFoundBeforeTheKeyStoreOrTheServiceIsAsked) {
    store_token();
    sign_in();
    const std::vector<std::string> bad_ids = {
        std::string(kPoll).substr(0, 31),    // one short
        std::string(kPoll) + "0",            // one long
        "0123456789abcdef0123456789abcdeg",  // a letter past f
        "0123456789abcdef0123456789abcde/",  // a path separator
        "",
    };
    for (const auto& id : bad_ids) {
        for (const auto& [name, args] : commands_with(id)) {
            EXPECT_EQ(answer(name, args), "error: \"not_found\"") << name << " " << id;
        }
    }
    // Neither a token read, a request nor a log line may come of the 25 calls above: a malformed
    // id is answered like an unknown poll and is not recorded.
    EXPECT_EQ(world_.keys.reads(accounts_test::kTokenAccount), 0);
    EXPECT_TRUE(poll_requests().empty());
    EXPECT_TRUE(log().empty());

    // Upper- and lower-case hex digits both pass: each command reaches the service once.
    for (const auto& [name, args] : commands_with(kPoll)) {
        (void)answer(name, args);
    }
    const auto sent = poll_requests();
    ASSERT_EQ(sent.size(), 5U);
    EXPECT_EQ(sent[0].method + " " + sent[0].path(), "GET " + kPollPath);
    EXPECT_EQ(sent[1].method + " " + sent[1].path(), "POST " + kPollPath + "/close");
    // The paths do not all follow the command names: a suggestion is a POST to options, while
    // ballot and report are PUTs.
    EXPECT_EQ(sent[2].method + " " + sent[2].path(), "POST " + kPollPath + "/options");
    EXPECT_EQ(sent[3].method + " " + sent[3].path(), "PUT " + kPollPath + "/ballot");
    EXPECT_EQ(sent[4].method + " " + sent[4].path(), "PUT " + kPollPath + "/report");
}

TEST_F(PollCommands, RepliesMapToCodeTextsAndOnlyRefusalsWithReasonsTransportAndOddStatusesAreRecorded) {
    store_token();
    struct Case {
        FakeResponse reply;
        std::string answer;
        bool recorded;
    };
    // A good reply passes through with its key order kept, zeta before alpha. A 400 gives its
    // reason only when the body is an object with a text reason, else "invalid". 401, 403 and 404
    // have fixed texts whatever the body says, and other failing statuses carry their number, as
    // in poll_error_500. A success without JSON, 204 included, counts as a network error.
    const std::vector<Case> cases = {
        {{.status = 200, .body = R"([{"pollId":"p","zeta":1,"alpha":2}])"},
         R"([{"pollId":"p","zeta":1,"alpha":2}])",
         false},
        {{.status = 200, .body = "[]"}, "[]", false},
        {{.status = 201, .body = R"({"ok":true})"}, R"({"ok":true})", false},
        {{.status = 400, .body = R"({"reason":"closed"})"}, R"(error: "closed")", true},
        {{.status = 400, .body = "closed"}, R"(error: "invalid")", true},
        {{.status = 400, .body = R"({"reason":5})"}, R"(error: "invalid")", true},
        {{.status = 400, .body = R"(["reason"])"}, R"(error: "invalid")", true},
        {{.status = 401, .body = R"({"reason":"x"})"}, R"(error: "account_revoked")", false},
        {{.status = 403}, R"(error: "forbidden")", false},
        {{.status = 404}, R"(error: "not_found")", false},
        {{.status = 500, .body = R"({"reason":"x"})"}, R"(error: "poll_error_500")", true},
        {{.status = 429}, R"(error: "poll_error_429")", true},
        {{.status = 200, .body = ""}, R"(error: "network_error")", true},
        {{.status = 204}, R"(error: "network_error")", true},
        {{.status = 200, .body = "<html>"}, R"(error: "network_error")", true},
        {{.mode = FakeResponse::Mode::reset}, R"(error: "network_error")", true},
    };
    for (const auto& c : cases) {
        world_.product.script("GET", kPollsPath, {c.reply});
        // The log grows over the whole loop, so each case is judged by the growth from here.
        const auto before = log().size();
        EXPECT_EQ(answer("polls_list"), c.answer) << c.reply.status << " " << c.reply.body;
        const auto lines = log();
        if (c.recorded) {
            ASSERT_EQ(lines.size(), before + 1) << c.answer;
            // The line recorded is the same for every failure; the text of the answer does not
            // reach it.
            EXPECT_EQ(lines.back(), (std::pair<std::string, std::string>{"poll_error", "polls"}));
        } else {
            EXPECT_EQ(lines.size(), before) << c.answer;
        }
    }
}

// The token is not kept between requests: two commands make two reads of the key store, which is
// how a token written later takes effect without a restart.
TEST_F(PollCommands, TheDeviceTokenIsReadForEveryRequestAndSentOnlyAsBearer) {
    store_token();
    world_.product.reply("GET", kPollsPath, 200, "[]");
    EXPECT_EQ(answer("polls_list"), "[]");
    EXPECT_EQ(answer("polls_list"), "[]");
    EXPECT_EQ(world_.keys.reads(accounts_test::kTokenAccount), 2);
    const auto sent = poll_requests();
    ASSERT_EQ(sent.size(), 2U);
    EXPECT_EQ(sent[0].header("authorization"), std::optional<std::string>(std::string("Bearer ") + kToken));
    // The target is compared whole, so a query string carrying the token would show up here.
    EXPECT_EQ(sent[0].target, kPollsPath);

    // A token written since (a new sign-in) is the one sent next.
    world_.keys.put(accounts_test::kTokenAccount, "tok-NEW");
    EXPECT_EQ(answer("polls_list"), "[]");
    EXPECT_EQ(poll_requests().back().header("authorization"), std::optional<std::string>("Bearer tok-NEW"));
}

TEST_F(PollCommands, WithoutATokenOrWithAFailingKeyStoreEveryPollCommandNeedsTheAccountAndSendsNothing) {
    // A signed-in user is there on purpose: it does not stand in for the missing device token.
    sign_in();
    world_.steam.reply("/api/storesearch/", 200, R"({"items":[{"type":"app","id":440,"name":"Gamma"}]})");
    // Adds the two commands that take no poll id, so that the loop covers all seven.
    const auto every_command = [&] {
        auto calls = commands_with(kPoll);
        calls.emplace_back("polls_list", nlohmann::json::object());
        calls.emplace_back("poll_create", nlohmann::json{{"input", {{"title", "Friday"}}}});
        return calls;
    }();
    // The first round has a readable store without a token, the second a store whose reads fail.
    // The answer is the same, so a caller cannot tell the two apart.
    for (const bool failing : {false, true}) {
        world_.keys.fail_reads(failing);
        for (const auto& [name, args] : every_command) {
            EXPECT_EQ(answer(name, args), "error: \"account_required\"") << name << " failing=" << failing;
        }
        // The store needs no account.
        EXPECT_EQ(answer("store_search", {{"term", "gam"}}), R"([{"appId":440,"name":"Gamma"}])");
    }
    EXPECT_TRUE(poll_requests().empty());
    // Needing an account is an ordinary state, so it is not recorded, even when the key store
    // failed.
    EXPECT_TRUE(log().empty());
}

TEST_F(PollCommands, SuggestBallotAndReportSendTheirExactBodiesWithTheUser) {
    store_token();
    sign_in("Me", "https://a.example/me.jpg");
    own({440, 730});
    install_steam();
    world_.product.reply("POST", kPollPath + "/options", 200, R"({"options":1})");
    world_.product.reply("PUT", kPollPath + "/ballot", 200, R"({"ballot":1})");
    world_.product.reply("PUT", kPollPath + "/report", 200, R"({"report":1})");
    // The same user object ends all three bodies, after the command's own fields.
    const std::string me = R"("me":{"name":"Me","avatarUrl":"https://a.example/me.jpg"})";

    // The largest 32-bit app id must survive as a number, and the quotes in the name must be
    // escaped again on the way out.
    EXPECT_EQ(answer("poll_suggest", {{"pollId", kPoll}, {"appId", 4294967295U}, {"name", "Zeta \"Z\""}}),
              R"({"options":1})");
    // A ballot is sent as given: 30, 10, 30 keeps its order and its repeat.
    EXPECT_EQ(answer("poll_ballot", {{"pollId", kPoll}, {"appIds", {30, 10, 30}}}), R"({"ballot":1})");
    // 440: owned and installed; 20: neither; 730: owned, present but not fully installed; 570: installed
    // only.
    EXPECT_EQ(answer("poll_report", {{"pollId", kPoll}, {"appIds", {440, 20, 730, 570, 440}}}),
              R"({"report":1})");

    const auto sent = poll_requests();
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(sent[0].body, R"({"option":{"appId":4294967295,"name":"Zeta \"Z\""},)" + me + "}");
    EXPECT_EQ(sent[1].body, R"({"appIds":[30,10,30],)" + me + "}");
    // Both lists are the asked ids filtered in the order asked, repeats kept. From 440, 20, 730,
    // 570, 440 the owned ones are 440, 730, 440 and the installed ones 440, 570, 440.
    EXPECT_EQ(sent[2].body, R"({"owned":[440,730,440],"installed":[440,570,440],)" + me + "}");
    for (const auto& request : sent) {
        EXPECT_EQ(request.header("content-type"), std::optional<std::string>("application/json"));
        EXPECT_EQ(request.header("authorization"),
                  std::optional<std::string>(std::string("Bearer ") + kToken));
        // Without an Expect header the body goes out at once, with no wait for a 100 Continue
        // reply.
        EXPECT_EQ(request.header("expect"), std::nullopt);
    }
}

// With no user, no owned games and no Steam folder set up, the two lists are sent empty rather
// than left out, while me is left out rather than sent empty.
TEST_F(PollCommands, ReportWithoutUserOrSteamSendsEmptyListsAndNoMe) {
    store_token();
    world_.product.reply("PUT", kPollPath + "/report", 200, "{}");
    EXPECT_EQ(answer("poll_report", {{"pollId", kPoll}, {"appIds", {440, 10}}}), "{}");
    EXPECT_EQ(sent_body().dump(), R"({"owned":[],"installed":[]})");
}

TEST_F(PollCommands, CloseIsABodylessPostWithoutContentType) {
    store_token();
    world_.product.reply("POST", kPollPath + "/close", 200, R"({"status":"closed"})");
    EXPECT_EQ(answer("poll_close", {{"pollId", kPoll}}), R"({"status":"closed"})");
    const auto sent = poll_requests();
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_EQ(sent[0].method, "POST");
    EXPECT_EQ(sent[0].body, "");
    // A POST without a body still states its length as 0, and names no content type since there is
    // no content.
    EXPECT_EQ(sent[0].header("content-length"), std::optional<std::string>("0"));
    EXPECT_EQ(sent[0].header("content-type"), std::nullopt);
    EXPECT_EQ(sent[0].header("authorization"), std::optional<std::string>(std::string("Bearer ") + kToken));
}

TEST_F(PollCommands, CreateSendsThePagesInputWithTheDesktopsMe) {
    store_token();
    sign_in("Me", "http://plain.example/me.jpg");
    world_.product.reply("POST", kPollsPath, 201, R"({"pollId":"new"})");
    // The page brings a me of its own, which must not reach the service: the desktop's user
    // replaces it.
    const nlohmann::json input = {{"title", "Friday"}, {"me", {{"name", "page"}}}, {"invitees", {"1", "2"}}};
    EXPECT_EQ(answer("poll_create", {{"input", input}}), R"({"pollId":"new"})");
    // The plain nlohmann::json input sorts its keys, hence invitees, me, title. The avatar is
    // missing from me because its address is http, not https.
    EXPECT_EQ(sent_body(),
              nlohmann::ordered_json::parse(R"({"invitees":["1","2"],"me":{"name":"Me"},"title":"Friday"})"));
    EXPECT_EQ(poll_requests()[0].header("content-type"), std::optional<std::string>("application/json"));
}

TEST_F(PollCommands, WithMeAddsTheSignedInUserOnlyWhereItCan) {
    struct Case {
        // No value means no user row at all; an empty persona is a row without a name, which adds
        // nothing either.
        std::optional<std::pair<std::string, std::string>> user;  // persona, avatar
        std::string input;
        std::string sent;
    };
    const std::vector<Case> cases = {
        {std::nullopt, R"({"title":"T"})", R"({"title":"T"})"},
        {std::nullopt, "null", "null"},
        {std::pair{"", "https://a/x"}, R"({"me":{"name":"page"}})", R"({"me":{"name":"page"}})"},
        {std::pair{"Me", "http://a/x"}, R"({"title":"T"})", R"({"title":"T","me":{"name":"Me"}})"},
        {std::pair{"Me", "https:/"}, "{}", R"({"me":{"name":"Me"}})"},
        {std::pair{"Me", "https://"}, "{}", R"({"me":{"name":"Me","avatarUrl":"https://"}})"},
        {std::pair{"Me", "https://a/x"}, "{}", R"({"me":{"name":"Me","avatarUrl":"https://a/x"}})"},
        {std::pair{"Me", "HTTPS://a/x"}, "{}", R"({"me":{"name":"Me"}})"},
        {std::pair{"Me", ""}, R"({"me":{"name":"page","avatarUrl":"https://p"},"x":1})",
         R"({"me":{"name":"Me"},"x":1})"},
        {std::pair{"Me", ""}, "null", R"({"me":{"name":"Me"}})"},
        {std::pair{"Me", ""}, "[1,2]", "[1,2]"},
        {std::pair{"Me", ""}, R"("text")", R"("text")"},
        {std::pair{"Me", ""}, "7", "7"},
    };
    for (const auto& c : cases) {
        // Each case starts without a user, so the one of the case before cannot leak into a case
        // that has none.
        db_test::exec(*world_.db, "DELETE FROM user");
        if (c.user) {
            sign_in(c.user->first, c.user->second);
        }
        // An ordered document keeps the keys as written, so the dump also shows where me was put:
        // at the end when new.
        auto body = nlohmann::ordered_json::parse(c.input);
        polls::with_me(*world_.db, body);
        EXPECT_EQ(body.dump(), c.sent) << c.input;
    }
}

TEST_F(PollCommands, ANonObjectInputIsSentUnchangedForTheServiceToJudge) {
    store_token();
    // A user is signed in, so it is the list itself, not a missing user, that keeps me from being
    // added.
    sign_in();
    world_.product.reply("POST", kPollsPath, 400, R"({"reason":"bad_poll"})");
    EXPECT_EQ(answer("poll_create", {{"input", {1, 2}}}), R"(error: "bad_poll")");
    EXPECT_EQ(sent_body().dump(), "[1,2]");
}

TEST_F(PollCommands, StoreSearchNeedsTwoBytesAfterTrimmingAndKeepsOnlyWellFormedApps) {
    // U+3000 is the wide space, three bytes in UTF-8. It has to be trimmed like the ASCII ones:
    // that leaves the single byte x, where an ASCII-only trim would leave seven bytes and start a
    // search.
    for (const std::string term : {"", "   ", "a", " \t a \n", "\u3000x\u3000"}) {
        EXPECT_EQ(answer("store_search", {{"term", term}}), "[]") << term;
    }
    EXPECT_EQ(world_.steam.count("/api/storesearch/"), 0U);

    // A bad entry is skipped by itself and does not fail the search. Of the ten here only the
    // first and the last remain: an id must be a whole number from the unsigned 32-bit range, so
    // 13.0, -14 and 4294967296 all fall out, and the name must be a text.
    world_.steam.reply("/api/storesearch/", 200, R"({"items":[
        {"type":"app","id":10,"name":"First"},
        {"type":"sub","id":11,"name":"A package"},
        {"type":"app","id":"12","name":"Text id"},
        {"type":"app","id":13.0,"name":"Float id"},
        {"type":"app","id":-14,"name":"Negative"},
        {"type":"app","id":4294967296,"name":"Too large"},
        {"type":"app","id":15},
        {"type":"app","id":16,"name":null},
        "not an object",
        {"type":"app","id":4294967295,"name":"Last"}]})");
    // "é" is one character but two bytes: long enough.
    EXPECT_EQ(answer("store_search", {{"term", " \u00e9 "}}),
              R"([{"appId":10,"name":"First"},{"appId":4294967295,"name":"Last"}])");
    const auto asked = world_.steam.requests("/api/storesearch/");
    ASSERT_EQ(asked.size(), 1U);
    // The term is sent trimmed, without the spaces given around it.
    EXPECT_EQ(asked[0].param("term"), "\u00e9");
    EXPECT_EQ(asked[0].param("l"), "english");
    EXPECT_EQ(asked[0].param("cc"), "US");
    EXPECT_TRUE(log().empty());
}

TEST_F(PollCommands, StoreSearchReadsTheBodyWhateverTheStatusAndFailsOnlyWithoutJson) {
    struct Case {
        FakeResponse reply;
        std::string answer;
        bool recorded;
    };
    // The status plays no part: a 500 with JSON is read, and the 502 fails only because its body
    // is empty. JSON without a list of items, whatever its shape, is an empty result and is not
    // recorded.
    const std::vector<Case> cases = {
        {{.status = 500, .body = R"({"items":[{"type":"app","id":1,"name":"Still read"}]})"},
         R"([{"appId":1,"name":"Still read"}])",
         false},
        {{.status = 200, .body = R"({"total":0})"}, "[]", false},
        {{.status = 200, .body = R"({"items":{"type":"app"}})"}, "[]", false},
        {{.status = 200, .body = "[]"}, "[]", false},
        {{.status = 200, .body = "<html>"}, R"(error: "network_error")", true},
        {{.status = 502, .body = ""}, R"(error: "network_error")", true},
        {{.mode = FakeResponse::Mode::reset}, R"(error: "network_error")", true},
    };
    for (const auto& c : cases) {
        world_.steam.reply("/api/storesearch/", c.reply);
        const auto before = log().size();
        EXPECT_EQ(answer("store_search", {{"term", "portal"}}), c.answer) << c.reply.body;
        EXPECT_EQ(log().size(), before + (c.recorded ? 1 : 0)) << c.reply.body;
        // The check above does not stop the test when it fails, so the log may be empty here, and
        // back() on an empty list is undefined.
        if (c.recorded && !log().empty()) {
            EXPECT_EQ(log().back(), (std::pair<std::string, std::string>{"poll_error", "polls"}));
        }
    }
}

// The whole path in one go, with no token stored by hand: the device sign-in has to leave the
// token that the poll commands then read.
TEST_F(PollCommands, APollIsCreatedListedReadAndClosedOnceWithTheTokenOfADeviceSignIn) {
    sign_in("Me", "https://a.example/me.jpg");
    // The first poll of the sign-in is answered as pending, the second as approved.
    world_.product.auto_approve_after(1);
    world_.product.set_account(kUser, {});
    ASSERT_TRUE(world_.call("account_sign_in_start").ok);
    EXPECT_EQ(world_.call("account_sign_in_poll").json, R"({"status":"pending"})");
    EXPECT_EQ(world_.call("account_sign_in_poll").json, R"({"status":"approved"})");

    EXPECT_EQ(answer("polls_list"), "[]");
    const auto created = nlohmann::json::parse(answer(
        "poll_create", {{"input", {{"title", "Friday"}, {"options", {{{"appId", 440}, {"name", "G"}}}}}}}));
    // A missing pollId turns into an empty text, which is no poll id, so the test stops here and
    // does not go on with a broken path.
    const std::string poll_id = created.value("pollId", "");
    ASSERT_TRUE(polls::valid_poll_id(poll_id)) << created.dump();
    // The service files the creator under the account's user id, with the name taken from the me
    // that the desktop added.
    EXPECT_EQ(created["people"][kUser]["name"], "Me");
    EXPECT_EQ(nlohmann::json::parse(answer("polls_list")), nlohmann::json::array({created}));
    EXPECT_EQ(nlohmann::json::parse(answer("poll_get", {{"pollId", poll_id}})), created);

    const auto closed = nlohmann::json::parse(answer("poll_close", {{"pollId", poll_id}}));
    EXPECT_EQ(closed["status"], "closed");
    // The only option leads although nobody has sent a ballot.
    EXPECT_EQ(closed["leader"], 440);
    // Closing twice is refused with the service's reason, and a refusal with a reason is recorded.
    EXPECT_EQ(answer("poll_close", {{"pollId", poll_id}}), R"(error: "closed")");
    // 32 times f is a well-formed id, so this not_found comes from the service and not from the id
    // check; it is not recorded, which leaves the one line below.
    EXPECT_EQ(answer("poll_get", {{"pollId", std::string(32, 'f')}}), R"(error: "not_found")");
    EXPECT_EQ(log(), (std::vector<std::pair<std::string, std::string>>{{"poll_error", "polls"}}));
}

}  // namespace
}  // namespace polls_test
