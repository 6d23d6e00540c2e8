/*
 * Runs the user read and the client identity calls against the fixture's database, setting up and
 * checking rows with plain SQL so that the code under test is not its own witness. The identity
 * tests go from first creation through repeat calls, racing threads and a refused insert. The last
 * two tests separate an exception thrown under the Db lock, which poisons the Db for later calls,
 * from a returned error, which leaves it usable.
 */
#include "db/identity.h"

#include <regex>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "db_test_support.h"
#include "support/db_fixture.h"

namespace {

using db_test::rows;
using db_test::Rows;

using DbStore = test_support::DbFixture;

// An empty table is a success holding no user: the outer expected is checked first, then the
// optional inside it.
TEST_F(DbStore, ReadUser) {
    auto none = db::read_user(*db_);
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->has_value());

    struct Case {
        // The insert names no columns, so the values must follow the table's order: steam_id,
        // persona_name, avatar_url, game_details_private, created_at.
        const char* row;                   // values of one user row
        std::optional<db::User> expected;  // nullopt: a type error
    };
    // A flag of 2 reads as true and a negative time is kept. The bad values survive SQLite's
    // column affinity: 'yesterday' stays text and 1.5 stays real in an INTEGER column, and a blob
    // stays a blob in a TEXT column, so the reader meets the wrong type.
    const std::vector<Case> cases = {
        {"'7656', 'Ann', 'https://a/x.jpg', 0, 1700000000",
         db::User{"7656", "Ann", "https://a/x.jpg", false, 1'700'000'000}},
        {"'7656', 'Ann', '', 2, -5", db::User{"7656", "Ann", "", true, -5}},
        {"'7656', 'Ann', '', 0, 'yesterday'", std::nullopt},
        {"'7656', 'Ann', '', 1.5, 0", std::nullopt},
        {"'7656', 'Ann', X'00', 0, 0", std::nullopt},
    };
    for (const auto& c : cases) {
        db_test::exec(*db_, "DELETE FROM user");
        db_test::exec(*db_, std::string("INSERT INTO user VALUES (") + c.row + ")");
        auto user = db::read_user(*db_);
        if (c.expected) {
            ASSERT_TRUE(user) << c.row << ": " << user.error().message();
            EXPECT_TRUE(*user == c.expected) << c.row;
        } else {
            ASSERT_FALSE(user) << c.row;
            EXPECT_EQ(user.error().kind(), db::DbError::Kind::sqlite) << c.row;
            EXPECT_EQ(db_test::sqlite_code(user.error()), SQLITE_MISMATCH) << c.row;
        }
    }
}

TEST_F(DbStore, ClientIdentityIsCreatedOnceAndKept) {
    auto first = db::client_identity(*db_);
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(first->created_at, 1'700'000'000);
    EXPECT_TRUE(first->crowdsource_opt_out);
    EXPECT_EQ(rows(*db_, "SELECT client_id, created_at, crowdsource_opt_out FROM client_identity"),
              (Rows{{first->client_id, "1700000000", "1"}}));

    // A second call that made or rewrote the row would show here, as a created_at of 1800000000 or
    // an opt-out turned back on.
    clock_.set_unix(1'800'000'000);
    db_test::exec(*db_, "UPDATE client_identity SET crowdsource_opt_out = 0");
    auto again = db::client_identity(*db_);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->client_id, first->client_id);
    EXPECT_EQ(again->created_at, 1'700'000'000);
    EXPECT_FALSE(again->crowdsource_opt_out);
    // The read path ended its transaction: a new one can begin.
    db_test::exec(*db_, "BEGIN; COMMIT;");
}

TEST_F(DbStore, RacingCallersShareOneIdentity) {
    constexpr int kThreads = 8;
    std::vector<std::string> ids(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // Each thread writes its own preallocated slot, so ids needs no lock; i is copied because
        // the loop goes on changing it.
        threads.emplace_back([&, i] {
            auto identity = db::client_identity(*db_);
            ids[i] = identity ? identity->client_id : "error: " + identity.error().message();
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    // One failed call would add its error text as a second member. If all failed alike the set
    // would still have one, which the row count below catches.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), 1u) << ids[0];
    EXPECT_EQ(rows(*db_, "SELECT count(*) FROM client_identity"), (Rows{{"1"}}));
}

TEST_F(DbStore, FailedInsertLeavesNoRowAndIsRetried) {
    db_test::exec(
        *db_,
        "CREATE TRIGGER refuse BEFORE INSERT ON client_identity BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger aborts the insert, so the error carries its text and the table stays empty; once
    // it is dropped, the same call must succeed.
    auto failed = db::client_identity(*db_);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "sqlite: refused");
    EXPECT_EQ(rows(*db_, "SELECT count(*) FROM client_identity"), (Rows{{"0"}}));

    db_test::exec(*db_, "DROP TRIGGER refuse");
    auto retried = db::client_identity(*db_);
    ASSERT_TRUE(retried) << retried.error().message();
    EXPECT_EQ(rows(*db_, "SELECT client_id FROM client_identity"), (Rows{{retried->client_id}}));
}

TEST_F(DbStore, ExceptionUnderTheLockPoisonsEveryLaterUse) {
    EXPECT_THROW((void)db_->with([](db::Connection&) -> std::expected<void, db::DbError> {
        throw std::runtime_error("x");
    }),
                 std::runtime_error);
    EXPECT_TRUE(db_->poisoned());

    auto user = db::read_user(*db_);
    ASSERT_FALSE(user);
    EXPECT_EQ(user.error().kind(), db::DbError::Kind::poisoned);
    EXPECT_EQ(user.error().message(), "db lock poisoned");
    EXPECT_EQ(user.error().debug(), "Poisoned");
    EXPECT_EQ(db::error_code(user.error()), "db_error");
    auto identity = db::client_identity(*db_);
    ASSERT_FALSE(identity);
    EXPECT_EQ(identity.error().kind(), db::DbError::Kind::poisoned);
}

TEST_F(DbStore, ErrorThatIsReturnedDoesNotPoison) {
    auto failed = db_->with([](db::Connection& c) { return c.exec("SELECT * FROM no_such_table"); });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().message(), "sqlite: no such table: no_such_table");
    EXPECT_FALSE(db_->poisoned());
    EXPECT_TRUE(db::read_user(*db_));
}

}  // namespace
