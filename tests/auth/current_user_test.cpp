// auth_get_current_user over a real database in a temporary folder.
#include <stdexcept>

#include <gtest/gtest.h>

#include "db/db.h"
#include "support/command_table_fixture.h"

namespace {

class CurrentUser : public commands_test::CommandTable {
  protected:
    test_support::CallProbe::Reply call() { return answered_at_once("auth_get_current_user"); }

    // Records a failed open and returns null, so the caller's ASSERT_TRUE can stop the test before
    // the pointer is used.
    std::shared_ptr<db::Db> open_db() {
        auto db = db::open(home_.data_home() / "app");
        EXPECT_TRUE(db);
        return db ? *db : nullptr;
    }
};

// Takes the command through three states: no database registered, which is an error; a database
// without a user, which is null; and a stored user.
TEST_F(CurrentUser, NullBeforeSignInThenTheUserRecord) {
    const auto before = call();
    EXPECT_FALSE(before.ok);
    EXPECT_NE(before.json.find("state not managed for field `db`"), std::string::npos) << before.json;

    auto db = open_db();
    ASSERT_TRUE(db);
    ASSERT_TRUE(app_.states().manage(db));
    EXPECT_EQ(call().json, "null");

    // The row is written with plain SQL, so the test does not lean on the code that saves users.
    // The private flag goes in as 1 and must come out as true; the two escaped bytes are é in
    // UTF-8.
    ASSERT_TRUE(db->with([](db::Connection& c) {
        return c.exec(
            "INSERT INTO user (steam_id, persona_name, avatar_url, game_details_private, created_at) "
            "VALUES ('76561197960287930', 'Gabe \xC3\xA9', 'https://a.test/x.jpg', 1, 1700000000)");
    }));
    const auto reply = call();
    EXPECT_TRUE(reply.ok);
    EXPECT_EQ(reply.json,
              "{\"steam_id\":\"76561197960287930\",\"persona_name\":\"Gabe \xC3\xA9\",\"avatar_url\":"
              "\"https://a.test/x.jpg\",\"game_details_private\":true,\"created_at\":1700000000}");
    EXPECT_TRUE(log_.lines().empty());
}

// The open and the registration succeed, so the failure comes from using the database and not from
// its absence.
TEST_F(CurrentUser, DatabaseFailureIsRecordedUnderAuth) {
    auto db = open_db();
    ASSERT_TRUE(db);
    ASSERT_TRUE(app_.states().manage(db));
    // An exception under the lock poisons it; every later use fails with a database error.
    EXPECT_THROW((void)db->with([](db::Connection&) -> std::expected<void, db::DbError> {
        throw std::runtime_error("crash under the lock");
    }),
                 std::runtime_error);
    const auto reply = call();
    EXPECT_FALSE(reply.ok);
    // The quotes belong to the answer: the error code is a JSON string.
    EXPECT_EQ(reply.json, "\"db_error\"");
    EXPECT_EQ(log_.lines(), (std::vector<std::pair<std::string, std::string>>{{"db_error", "auth"}}));
}

}  // namespace
