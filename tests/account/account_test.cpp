// The product account: device-code sign-in, status, refresh and the local sign-out, through the dispatcher
// against the product service fake.
#include "account/account.h"

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "lighting/manager/handle.h"
#include "settings/store.h"
#include "support/accounts_world.h"
#include "support/fake_app.h"
#include "support/run_awaitable.h"

namespace {

using accounts_test::kTokenAccount;
using accounts_test::World;
using test_support::FakeResponse;

using Events = std::vector<std::pair<std::string, std::string>>;
// Both halves are plain strings, and the payload is the JSON text null, so lists of emitted events
// compare without any parsing.
const std::pair<std::string, std::string> kChanged{"account-changed", "null"};

// Reads the cached account text straight from the settings. A setting that was never written gives
// "<absent>", while a sign-out leaves an empty string; the tests below depend on telling the two
// apart. A failed read throws from value() and so fails the test.
std::string cached(World& w) {
    return settings::get(*w.db, "account_features").value().value_or("<absent>");
}

// Follows one sign-in to its end. Start keeps the device code, each poll asks the service about
// it, and the approved poll stores the token, fetches the account with it, caches the account,
// updates the feature list and emits a single event.
TEST(DeviceSignIn, StartPollPendingThenApprovedStoresTokenAndPublishesTheAccount) {
    World w;
    // The padding is there on purpose: the request body checked below carries the trimmed name
    // "Desk".
    ASSERT_TRUE(settings::set(*w.db, "machine_name", "  Desk  ", 1));
    const auto started = w.call("account_sign_in_start");
    ASSERT_TRUE(started.ok);
    // Parsing and dumping again gives back the same text only if the reply was compact JSON
    // already; ordered_json is needed because the default type would sort the keys.
    EXPECT_EQ(started.json, nlohmann::ordered_json::parse(started.json).dump());
    const auto code = nlohmann::ordered_json::parse(started.json);
    std::vector<std::string> keys;
    for (const auto& item : code.items()) {
        keys.push_back(item.key());
    }
    // Comparing vectors pins the order of the keys as well as their names.
    EXPECT_EQ(keys, (std::vector<std::string>{"deviceCode", "userCode", "verifyUrl", "verifyUrlComplete",
                                              "interval", "expiresIn"}));
    EXPECT_EQ(w.product.requests("POST", "/lumenhaven/device/code")[0].body,
              R"({"name":"Desk","platform":"linux"})");

    EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"pending"})");
    w.product.approve(code["deviceCode"]);
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"approved"})");

    EXPECT_TRUE(w.keys.item(kTokenAccount));
    // The cached text holds just the Steam id and the features, so the device name and channel in
    // the status below come from elsewhere.
    EXPECT_EQ(cached(w), R"({"steamId":"76561197960287930","features":["lighting"]})");
    EXPECT_EQ(w.features->snapshot(), (std::vector<std::string>{"lighting"}));
    EXPECT_EQ(w.app.emitted(), (Events{kChanged}));
    const auto account = w.product.requests("GET", "/lumenhaven/account");
    ASSERT_EQ(account.size(), 1u);
    // Comparing with the stored item proves that the token sent to the service is the one that was
    // kept.
    EXPECT_EQ(account[0].header("authorization"), "Bearer " + *w.keys.item(kTokenAccount));

    // The code is used up: the next poll answers expired without a request.
    const auto polls = w.product.requests("POST", "/lumenhaven/device/token").size();
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"expired"})");
    EXPECT_EQ(w.product.requests("POST", "/lumenhaven/device/token").size(), polls);

    // The two lists differ: features repeats what the service granted, while enabledFeatures stays
    // empty even though "lighting" was granted.
    EXPECT_EQ(w.call("account_status").json,
              R"({"signedIn":true,"steamId":"76561197960287930","deviceName":"Desk","features":["lighting"],)"
              R"("enabledFeatures":[],"channel":"live"})");
    EXPECT_TRUE(w.log.lines().empty());
}

// Covers the fallback of the poll: a reply that is neither pending nor a complete approval answers
// expired, stores no token and emits nothing.
TEST(DeviceSignIn, PollRepliesOtherThanPendingOrApprovedWithATokenExpireAndKeepTheCode) {
    World w;
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"expired"})");  // before any start
    EXPECT_TRUE(w.product.requests("POST", "/lumenhaven/device/token").empty());

    ASSERT_TRUE(w.call("account_sign_in_start").ok);
    ASSERT_TRUE(w.call("account_sign_in_start").ok);  // the second code replaces the first
    // The match is exact. An approval without a token is no approval, "Pending" with a capital is
    // not pending, and the token beside "denied" must not be stored.
    for (const std::string body : {R"({"status":"approved"})", R"({"status":"Pending"})",
                                   R"({"status":"expired"})", R"({"status":"denied","token":"t"})"}) {
        w.product.reply("POST", "/lumenhaven/device/token", 200, body);
        EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"expired"})") << body;
    }
    // Each poll still sends the second code, so an expired answer from the service does not drop
    // the code the way an approval does.
    for (const auto& poll : w.product.requests("POST", "/lumenhaven/device/token")) {
        EXPECT_EQ(poll.body, R"({"deviceCode":"dc-2"})");
    }
    EXPECT_FALSE(w.keys.item(kTokenAccount));
    EXPECT_TRUE(w.app.emitted().empty());
}

// One world runs through three failures in turn, because each step shows what the one before it
// left behind in the pending code.
TEST(DeviceSignIn, ServiceAndKeyStoreFailuresAreRecordedUnderAccount) {
    World w;
    // Status 200 but without the URLs and times: an incomplete reply counts as a network error.
    w.product.reply("POST", "/lumenhaven/device/code", 200, R"({"deviceCode":"d","userCode":"u"})");
    const auto bad = w.call("account_sign_in_start");
    EXPECT_EQ(bad.json, R"("network_error")");
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"expired"})");  // no code was kept

    w.product.reply(
        "POST", "/lumenhaven/device/code", 200,
        R"({"deviceCode":"d","userCode":"u","verifyUrl":"v","verifyUrlComplete":"vc","interval":5,"expiresIn":9})");
    ASSERT_TRUE(w.call("account_sign_in_start").ok);
    // A failed poll must keep the code; otherwise the approval scripted next would never be asked
    // for.
    w.product.reply("POST", "/lumenhaven/device/token", 503);
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"("morvaine_error")");
    w.product.reply("POST", "/lumenhaven/device/token", 200, R"({"status":"approved","token":"tok"})");
    w.keys.fail_writes(true);
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"("key_store_error")");
    // The code was emptied before the store failed.
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"({"status":"expired"})");
    // Three entries for five polls and starts that did not succeed: the two expired answers are
    // ordinary results and are not recorded.
    EXPECT_EQ(w.log.lines(), (Events{{"network_error", "account"},
                                     {"morvaine_error", "account"},
                                     {"key_store_error", "account"}}));
}

// The token is stored before the account is fetched. When the fetch fails, the poll answers with
// the error, but the token stays so that a later refresh can finish the sign-in.
TEST(DeviceSignIn, AnAccountFetchThatFailsAfterApprovalKeepsTheTokenAndPublishesNothing) {
    World w;
    ASSERT_TRUE(w.call("account_sign_in_start").ok);
    w.product.reply("POST", "/lumenhaven/device/token", 200, R"({"status":"approved","token":"tok-9"})");
    w.product.reply("GET", "/lumenhaven/account", 500);
    EXPECT_EQ(w.call("account_sign_in_poll").json, R"("morvaine_error")");
    EXPECT_EQ(w.keys.item(kTokenAccount), "tok-9");
    // Absent rather than empty: the failed fetch did not touch the cache at all.
    EXPECT_EQ(cached(w), "<absent>");
    EXPECT_TRUE(w.app.emitted().empty());
    EXPECT_EQ(nlohmann::json::parse(w.call("account_status").json)["signedIn"], false);
    EXPECT_EQ(w.log.lines(), (Events{{"morvaine_error", "account"}}));

    // The next refresh fetches the account with the stored token.
    w.product.reply("GET", "/lumenhaven/account", 200, R"({"steamId":"9","features":[]})");
    EXPECT_EQ(w.call("account_refresh").json, "null");
    // The failed fetch of the poll is in the list too, so back() picks the request made by the
    // refresh.
    EXPECT_EQ(w.product.requests("GET", "/lumenhaven/account").back().header("authorization"),
              "Bearer tok-9");
    EXPECT_EQ(nlohmann::json::parse(w.call("account_status").json)["signedIn"], true);
    EXPECT_EQ(w.app.emitted(), (Events{kChanged}));
}

// The refresh answers null whatever happens, so its outcomes are read from the token, the cache,
// the feature list and the events.
TEST(AccountRefresh, StoresOnSuccessSignsOutOn401AndIgnoresOtherFailures) {
    World w;
    // No token: nothing is fetched.
    EXPECT_EQ(w.call("account_refresh").json, "null");
    EXPECT_TRUE(w.product.requests().empty());

    w.keys.put(kTokenAccount, "tok-x");
    // A token without a cached account is not signed in.
    EXPECT_EQ(nlohmann::json::parse(w.call("account_status").json)["signedIn"], false);
    w.product.reply("GET", "/lumenhaven/account", 200, R"({"steamId":"9","features":["lighting","x"]})");
    EXPECT_EQ(w.call("account_refresh").json, "null");
    EXPECT_EQ(cached(w), R"({"steamId":"9","features":["lighting","x"]})");
    const auto status = nlohmann::json::parse(w.call("account_status").json);
    EXPECT_EQ(status["signedIn"], true);
    EXPECT_EQ(status["enabledFeatures"], nlohmann::json::array());

    // Only the 401 further down signs the user out. A service that is down or lacks the route must
    // leave the cached account as it was and emit no second event.
    for (const unsigned failure : {500u, 404u}) {
        w.product.reply("GET", "/lumenhaven/account", failure);
        EXPECT_EQ(w.call("account_refresh").json, "null");
        EXPECT_EQ(cached(w), R"({"steamId":"9","features":["lighting","x"]})");
    }
    EXPECT_EQ(w.app.emitted().size(), 1u);

    w.product.reply("GET", "/lumenhaven/account", 401);
    EXPECT_EQ(w.call("account_refresh").json, "null");
    EXPECT_FALSE(w.keys.item(kTokenAccount));
    // The setting is emptied, not removed, or cached() would give "<absent>".
    EXPECT_EQ(cached(w), "");
    EXPECT_TRUE(w.features->snapshot().empty());
    EXPECT_EQ(w.app.emitted(), (Events{kChanged, kChanged}));
    EXPECT_TRUE(w.log.lines().empty());
}

// The state is planted by hand instead of through a sign-in, so each part that the sign-out must
// clear, or must leave, is known beforehand.
TEST(AccountSignOut, ClearsTokenCacheAndFeaturesButNotThePendingCode) {
    World w;
    w.keys.put(kTokenAccount, "tok");
    ASSERT_TRUE(settings::set(*w.db, "account_features", R"({"steamId":"9","features":["a"]})", 1));
    (void)w.features->set({"a"});
    w.pending->replace("dc-9");
    EXPECT_EQ(w.call("account_sign_out").json, "null");
    EXPECT_FALSE(w.keys.item(kTokenAccount));
    EXPECT_EQ(cached(w), "");
    EXPECT_TRUE(w.features->snapshot().empty());
    // A device code already waiting for approval outlives the sign-out.
    EXPECT_EQ(w.pending->code(), "dc-9");
    EXPECT_EQ(w.app.emitted(), (Events{kChanged}));
    // A key store that fails changes nothing of the answer.
    w.keys.fail_writes(true);
    EXPECT_EQ(w.call("account_sign_out").json, "null");
}

// The list starts empty, so setting an empty list is no change. Order counts: {"b", "a"} after
// {"a", "b"} is reported as a change.
TEST(AccountFeatures, SetTellsWhetherTheListChanged) {
    account::FeatureList list;
    EXPECT_FALSE(list.set({}));
    EXPECT_TRUE(list.set({"a", "b"}));
    EXPECT_FALSE(list.set({"a", "b"}));
    EXPECT_TRUE(list.set({"b", "a"}));
    EXPECT_TRUE(account::enabled_features(list).empty());
}

// A changed feature list reloads the lighting manager when one is managed; the event goes out every time.
TEST(AccountFeatures, ApplyingAChangedListReloadsTheManagerAndEveryCallEmitsTheEvent) {
    // One call of apply_features: the list to apply, whether the handle is registered before it,
    // and how many messages that call alone sends to the manager.
    struct Step {
        std::vector<std::string> list;
        bool handle_managed;
        std::size_t reloads;
    };
    // The steps share one feature list, so each row is judged against the row above it. The third
    // applies "lighting" again and sends nothing although a handle is now there.
    const std::vector<Step> steps = {
        {{}, false, 0},                   // no handle yet, list unchanged
        {{"lighting"}, false, 0},         // changed, but nobody to tell
        {{"lighting"}, true, 0},          // same list
        {{"lighting", "beta"}, true, 1},  // changed
        {{}, true, 1},                    // cleared
    };
    test_support::FakeApp app;
    account::FeatureList features;
    // No manager runs here; the test holds the receiving end itself and counts what arrives.
    auto [sender, inbox] = lighting::manager::MsgChannel::make();
    auto handle = std::make_shared<lighting::manager::LightingHandle>(
        std::move(sender), std::make_shared<lighting::manager::StatusCell>());
    std::size_t events = 0;
    for (const auto& step : steps) {
        if (step.handle_managed) {
            app.states().manage(handle);
        }
        account::apply_features(app, features, step.list);
        // Draining empties the inbox, so the next step counts from zero again.
        EXPECT_EQ(inbox.try_drain().size(), step.reloads) << step.list.size() << " features";
        EXPECT_EQ(app.emitted().size(), ++events);
        EXPECT_EQ(app.emitted().back(), (std::pair<std::string, std::string>{"account-changed", "null"}));
    }
    // A manager that has ended is ignored.
    { auto gone = std::move(inbox); }
    // The list does change here, from empty to "other", so a reload is due while its receiver is
    // gone; the event must still go out.
    account::apply_features(app, features, {"other"});
    EXPECT_EQ(app.emitted().size(), ++events);
}

}  // namespace
