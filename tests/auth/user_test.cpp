// The signed-in user: the replace in one transaction, its JSON, the privacy reading and the sign-out.
#include "auth/user.h"

#include <gtest/gtest.h>

#include "db/db_test_support.h"
#include "db/identity.h"
#include "support/accounts_world.h"

namespace {

using accounts_test::kKeyAccount;
using accounts_test::kTokenAccount;
using accounts_test::World;

// The name, avatar and created_at are the same for each user, so two built here differ only in id
// and the hidden flag, and whole users can be compared with ==.
db::User user(std::string id, bool hidden = false) {
    return db::User{std::move(id), "Gordon", "https://avatars.example/g.jpg", hidden, 1'700'000'000};
}

TEST(SaveUser, ReplacesTheOneRowAndKeepsThePreviousWhenTheInsertFails) {
    World w;
    ASSERT_TRUE(auth::save_user(*w.db, user("111", true)));
    ASSERT_TRUE(auth::save_user(*w.db, user("222")));
    // One row is left, and its flag is 0 although the first save stored true: the second save
    // replaced the row as a whole instead of adding to it or updating the id alone.
    EXPECT_EQ(db_test::rows(*w.db, "SELECT steam_id, game_details_private FROM user"),
              (db_test::Rows{{"222", "0"}}));

    // The trigger fires on inserts only and aborts only for the id 'bad'. Removing the old row is
    // therefore still allowed and the save fails at its insert, which is the point where the
    // previous user would be lost without a rollback.
    db_test::exec(*w.db,
                  "CREATE TRIGGER refuse BEFORE INSERT ON user WHEN NEW.steam_id = 'bad' "
                  "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_FALSE(auth::save_user(*w.db, user("bad")));
    const auto kept = db::read_user(*w.db);
    // The result has two layers, the outer for a read that worked and the inner for a row that
    // exists. Both are asserted because the next line dereferences both.
    ASSERT_TRUE(kept && *kept);
    EXPECT_EQ(**kept, user("222"));

    // The trigger is still in place but does not match 333, so this also shows that the failed
    // save left the database usable for the next one.
    ASSERT_TRUE(auth::save_user(*w.db, user("333", true)));
    const auto back = db::read_user(*w.db);
    ASSERT_TRUE(back && *back);
    EXPECT_TRUE((*back)->game_details_private);
    // The text is compared exactly, which pins the order of the keys, the flag as a JSON boolean
    // and created_at as a plain number.
    EXPECT_EQ(auth::serialize(**back),
              R"({"steam_id":"333","persona_name":"Gordon","avatar_url":"https://avatars.example/g.jpg",)"
              R"("game_details_private":true,"created_at":1700000000})");
}

TEST(OwnedGamesReading, OnlyAResponseWithoutAGameCountIsPrivate) {
    struct Case {
        std::string body;
        std::optional<std::optional<std::uint32_t>> read;  // outer none: decode error
    };
    // An absent count and a null count both decode to an inner none, while 0 is a real count.
    // 4294967295 is the largest 32-bit value and is accepted, even with a space after the
    // document; 4294967296 is one too many and is a decode error. Unknown keys are ignored, but a
    // repeated known key, a missing response or text after the document is an error.
    const std::vector<Case> cases = {
        {R"({"response":{}})", std::optional<std::uint32_t>{}},
        {R"({"response":{"game_count":null,"games":[]}})", std::optional<std::uint32_t>{}},
        {R"({"response":{"games":[{"appid":1}],"other":2}})", std::optional<std::uint32_t>{}},
        {R"({"response":{"game_count":0}})", std::optional<std::uint32_t>{0}},
        {R"({"response":{"game_count":4294967295}} )", std::optional<std::uint32_t>{4294967295u}},
        {R"({"response":{"game_count":-1}})", std::nullopt},
        {R"({"response":{"game_count":1.5}})", std::nullopt},
        {R"({"response":{"game_count":4294967296}})", std::nullopt},
        {R"({"response":{"game_count":"3"}})", std::nullopt},
        {R"({"response":{"game_count":1,"game_count":2}})", std::nullopt},
        {R"({"response":{},"response":{}})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"({"response":{}} x)", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto read = auth::decode_owned_games_response(c.body);
        // Asserted so that *c.read below is reached only when both sides hold a value.
        ASSERT_EQ(read.has_value(), c.read.has_value()) << c.body;
        if (read) {
            EXPECT_EQ(read->game_count, *c.read) << c.body;
        }
    }
}

TEST(AuthSignOut, ForgetsTheUserAndOnRequestTheKey) {
    World w;
    w.keys.put(kKeyAccount, "K");
    ASSERT_TRUE(auth::save_user(*w.db, user("111")));
    EXPECT_EQ(w.call("auth_sign_out", R"({"forgetApiKey":false})").json, "null");
    // The row goes whatever the flag says; the key on the next line stays because forgetApiKey was
    // false.
    EXPECT_TRUE(db_test::rows(*w.db, "SELECT * FROM user").empty());
    EXPECT_EQ(w.keys.item(kKeyAccount), "K");

    // Signed out already: still fine; now the key goes too, and the cache knows.
    EXPECT_EQ(w.call("auth_sign_out", R"({"forgetApiKey":true})").json, "null");
    EXPECT_FALSE(w.keys.item(kKeyAccount));
    EXPECT_EQ(w.call("api_key_status").json, R"({"present":false})");
    EXPECT_TRUE(w.log.lines().empty());
}

TEST(AuthSignOut, FailuresAndRefusals) {
    World w;
    ASSERT_TRUE(auth::save_user(*w.db, user("111")));
    // A missing flag and a flag of the wrong type are both refused before anything is deleted, so
    // the row for 111 is still there after the loop.
    for (const std::string args : {"{}", R"({"forgetApiKey":"yes"})"}) {
        EXPECT_FALSE(w.call("auth_sign_out", args).ok) << args;
    }
    EXPECT_EQ(db_test::rows(*w.db, "SELECT steam_id FROM user"), (db_test::Rows{{"111"}}));

    w.keys.put(kKeyAccount, "K");
    w.keys.fail_writes(true);
    const auto reply = w.call("auth_sign_out", R"({"forgetApiKey":true})");
    EXPECT_FALSE(reply.ok);
    EXPECT_EQ(reply.json, R"("key_store_error")");
    // The user is forgotten even though the reply is an error: a failing key store does not bring
    // the row back.
    EXPECT_TRUE(db_test::rows(*w.db, "SELECT * FROM user").empty());
    EXPECT_EQ(w.log.lines(), (std::vector<std::pair<std::string, std::string>>{{"key_store_error", "auth"}}));
}

TEST(SignOutRows, TheDispatchingThreadNeverWaitsForTheKeyStore) {
    // A locked keyring asks the user to unlock it and holds the call until they answer. Dispatch returns
    // with the call unanswered; once the store lets go, each row answers as it always did.
    struct Case {
        const char* name;
        const char* args;
        const char* account;
    };
    for (const Case c : {Case{"auth_sign_out", R"({"forgetApiKey":true})", kKeyAccount},
                         Case{"account_sign_out", "{}", kTokenAccount}}) {
        // Each row gets its own world, so the held store and the stored secret of one case cannot
        // affect the next.
        World w;
        w.keys.put(c.account, "secret");
        // The hold has to come before the dispatch, or the call could finish before the test looks
        // at the replies.
        w.keys.hold();
        test_support::CallProbe probe;
        w.dispatcher.dispatch(probe.call(c.name, c.args));
        EXPECT_TRUE(probe.replies().empty()) << c.name << " answered before the key store did";
        // An empty reply list could also mean that the work had not begun. Waiting until the call
        // is inside the store proves that it was really held there, and only then is it released.
        EXPECT_TRUE(w.keys.wait_for_held_call()) << c.name;
        w.keys.release();
        const auto reply = probe.wait();
        ASSERT_TRUE(reply) << c.name;
        EXPECT_TRUE(reply->ok) << c.name;
        EXPECT_EQ(reply->json, "null") << c.name;
        EXPECT_FALSE(w.keys.item(c.account)) << c.name;
    }
}

}  // namespace
