// Game-night polls in the real program, through the page's bridge: the product account by device code
// (its token kept in a real keyring), then a poll listed, created, read and closed against the product
// fake's own poll store with that token as the bearer, and the store search against the Steam fake.
#include <csignal>
#include <cstdlib>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "program_fixture.h"
#include "support/fake_product.h"
#include "support/fake_steam.h"

namespace {

using e2e::kStartLimit;

using e2e::kSteamId;

class PollsRun : public e2e::KeyringProgramTest {
  protected:
    void SetUp() override {
        KeyringProgramTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be checked again
        // here before the fakes are set up.
        if (IsSkipped()) {
            return;
        }
        // With 1, the test's first sign-in poll answers pending and its second approved.
        product_.auto_approve_after(1);
        product_.set_account(kSteamId, {});
        // The second item is not an app: the search must leave it out and give Portal 2 alone.
        steam_.reply("/api/storesearch/", 200,
                     R"({"total":2,"items":[{"type":"app","id":620,"name":"Portal 2"},)"
                     R"({"type":"sub","id":7,"name":"Bundle"}]})");
        // After the base SetUp, which points every endpoint at a closed port, and before the
        // program starts, since it gets its environment at the spawn.
        e2e::point_at(home_, runtime::Endpoint::steam_store, steam_.server().url());
        e2e::point_at(home_, runtime::Endpoint::product_api, product_.base_url());
    }

    // As fixture members the fakes outlive the test body's program, so they still answer while it
    // shuts down.
    test_support::FakeProduct product_;
    test_support::FakeSteam steam_;
};

TEST_F(PollsRun, APollIsCreatedListedAndClosedWithTheDeviceTokenAndTheStoreIsSearched) {
    e2e::CdpClient cdp;
    auto program = start_attached(cdp, {"--background"}, "polls.log");
    ASSERT_TRUE(program);

    // Without the product account nothing reaches the service; the store needs no account.
    EXPECT_EQ(invoke(cdp, "polls_list"), R"(rejected "account_required")");
    // The spaces around the term are there to be trimmed: the fake must receive "po".
    EXPECT_EQ(invoke(cdp, "store_search", {{"term", " po "}}),
              R"(resolved [{"appId":620,"name":"Portal 2"}])");
    EXPECT_EQ(steam_.requests("/api/storesearch/").back().param("term"), "po");

    const auto code = resolved(cdp, "account_sign_in_start");
    EXPECT_FALSE(code.value("userCode", "").empty()) << code.dump();
    EXPECT_EQ(invoke(cdp, "account_sign_in_poll"), R"(resolved {"status":"pending"})");
    EXPECT_EQ(invoke(cdp, "account_sign_in_poll"), R"(resolved {"status":"approved"})");

    EXPECT_EQ(invoke(cdp, "polls_list"), "resolved []");
    const auto created =
        resolved(cdp, "poll_create",
                 {{"input", {{"title", "Friday"}, {"options", {{{"appId", 620}, {"name", "Portal 2"}}}}}}});
    const std::string poll_id = created.value("pollId", "");
    // Stops the test here on a missing or odd id, since the calls and the request path below are
    // built from it.
    ASSERT_EQ(poll_id.size(), 32U) << created.dump();
    EXPECT_EQ(resolved(cdp, "polls_list"), nlohmann::json::array({created}));
    EXPECT_EQ(resolved(cdp, "poll_get", {{"pollId", poll_id}}), created);
    const auto closed = resolved(cdp, "poll_close", {{"pollId", poll_id}});
    EXPECT_EQ(closed.value("status", ""), "closed") << closed.dump();
    // The poll's only option leads, with no vote cast.
    EXPECT_EQ(closed.value("leader", 0), 620);
    // Closing again is refused, yet the request still goes out: it is the second of the two closes
    // counted below.
    EXPECT_EQ(invoke(cdp, "poll_close", {{"pollId", poll_id}}), R"(rejected "closed")");

    const auto sent = product_.requests();
    std::size_t poll_requests = 0;
    for (const auto& request : sent) {
        if (request.path().starts_with("/lumenhaven/polls")) {
            ++poll_requests;
            EXPECT_TRUE(request.header("authorization").value_or("").starts_with("Bearer tok-"))
                << request.method << " " << request.target;
        }
    }
    // Two lists, one create, one get and two closes. The list tried before sign-in would make it
    // seven, so this also shows that it never reached the service.
    EXPECT_EQ(poll_requests, 6U);
    const auto closes = product_.requests("POST", "/lumenhaven/polls/" + poll_id + "/close");
    // Must hold before closes[0] is read.
    ASSERT_EQ(closes.size(), 2U);
    // The close has no body, but as a POST it still states a length of zero, and names no content
    // type.
    EXPECT_EQ(closes[0].header("content-length"), std::optional<std::string>("0"));
    EXPECT_EQ(closes[0].header("content-type"), std::nullopt);

    program->signal(SIGTERM);
    // wait() gives -1 for a program that a signal killed, so 0 means it handled SIGTERM and exited
    // by itself.
    EXPECT_EQ(program->wait(kStartLimit), std::optional<int>(0)) << program->log();
}

}  // namespace
