// The shared statement helpers against a real database: every row read in order, the first row only, a
// bad column stopping the read, and one insert run for many records stopping at the first failure.
#include "db/rows.h"

#include <array>

#include <gtest/gtest.h>

#include "db_test_support.h"
#include "support/db_fixture.h"

namespace {

// Checks the row-reading and statement helpers in `db` against a real SQLite table. `SetUp`
// creates the table `pairs` before each test, and `query` prepares a statement and hands it to the
// test's lambda, which calls the helper under test. `read_pair` turns one row into a `Pair`.
// Results come back as `std::expected`, so the tests check for an error before they look at the
// value, and what an insert wrote is read back by a separate select.
struct Pair {
    std::int64_t n = 0;
    std::string label;
    bool operator==(const Pair&) const = default;
};

// Wants an integer in column 0 and text in column 1. The braced list is evaluated from left to
// right, so when both columns are wrong the error of column 0 comes first.
std::expected<Pair, db::DbError> read_pair(const db::Statement& row) {
    Pair pair;
    if (auto read = db::first_failure({db::take(row.integer(0), pair.n), db::take(row.text(1), pair.label)});
        !read) {
        return std::unexpected(std::move(read.error()));
    }
    return pair;
}

class RowReads : public test_support::DbFixture {
  protected:
    void SetUp() override {
        DbFixture::SetUp();
        // A fatal assertion in the base `SetUp` returns only from that function. Without this
        // check the CREATE TABLE would run on a fixture that is not ready.
        if (HasFatalFailure()) {
            return;
        }
        // The tests lean on both column rules: the primary key refuses a second row with the same
        // `n`, and `label` has no NOT NULL, so a NULL can be stored and read back.
        db_test::exec(*db_, "CREATE TABLE pairs (n INTEGER PRIMARY KEY, label TEXT)");
    }

    // Runs `sql` and reads it with `use(statement)` under the lock.
    template <class Use>
    auto query(const std::string& sql, Use use) {
        // The return type is spelled out because the two returns differ: `std::unexpected` for a
        // failed prepare, and whatever `use` gives. So `use` must return an `std::expected` with a
        // `db::DbError`. The statement ends with this lambda, so the result must not point into
        // it.
        return db_->with([&](db::Connection& c) -> decltype(use(std::declval<db::Statement&>())) {
            auto statement = c.prepare(sql);
            if (!statement) {
                return std::unexpected(std::move(statement.error()));
            }
            return use(*statement);
        });
    }
};

TEST_F(RowReads, ReadRowsAndFirstRowInOrder) {
    // Inserted as 2, 1, 3, so the expected 1, 2, 3 cannot come from insertion order.
    db_test::exec(*db_, "INSERT INTO pairs VALUES (2, 'b'), (1, 'a'), (3, 'c')");
    const auto all = query("SELECT n, label FROM pairs ORDER BY n",
                           [](db::Statement& s) { return db::read_rows(s, read_pair); });
    ASSERT_TRUE(all) << all.error().message();
    EXPECT_EQ(*all, (std::vector<Pair>{{1, "a"}, {2, "b"}, {3, "c"}}));

    const auto first = query("SELECT n, label FROM pairs ORDER BY n DESC",
                             [](db::Statement& s) { return db::read_first(s, read_pair); });
    ASSERT_TRUE(first) << first.error().message();
    EXPECT_EQ(*first, (Pair{3, "c"}));

    // No matching row is a success, not an error: the outer `std::expected` holds a value, and
    // that value is an empty optional. `read_rows` below gives an empty vector for the same query.
    const auto none = query("SELECT n, label FROM pairs WHERE n > 9",
                            [](db::Statement& s) { return db::read_first(s, read_pair); });
    ASSERT_TRUE(none) << none.error().message();
    EXPECT_EQ(*none, std::nullopt);
    const auto empty = query("SELECT n, label FROM pairs WHERE n > 9",
                             [](db::Statement& s) { return db::read_rows(s, read_pair); });
    ASSERT_TRUE(empty) << empty.error().message();
    EXPECT_TRUE(empty->empty());
}

TEST_F(RowReads, AColumnOfAnotherTypeFailsTheWholeRead) {
    // The bad row comes after good ones: the read gives the error, not the rows before it.
    db_test::exec(*db_, "INSERT INTO pairs VALUES (1, 'a'), (2, NULL), (3, 'c')");
    const auto all = query("SELECT n, label FROM pairs ORDER BY n",
                           [](db::Statement& s) { return db::read_rows(s, read_pair); });
    ASSERT_FALSE(all);
    // A NULL read as text counts as a type mismatch; it is not turned into an empty string.
    EXPECT_EQ(db_test::sqlite_code(all.error()), SQLITE_MISMATCH) << all.error().message();

    // Both columns wrong: the first one's error is the one reported.
    const auto swapped = query("SELECT label, n FROM pairs WHERE n = 1",
                               [](db::Statement& s) { return db::read_first(s, read_pair); });
    ASSERT_FALSE(swapped);
    EXPECT_NE(swapped.error().message().find("column 0"), std::string::npos) << swapped.error().message();
}

TEST_F(RowReads, RunForEachBindsRunsAndResetsPerItemAndStopsAtTheFirstFailure) {
    // The third item repeats `n` = 1 and breaks the primary key. The fourth would be valid, so it
    // can only be absent if the run stopped at the third.
    const std::array<Pair, 4> items{{{1, "a"}, {2, "b"}, {1, "dup"}, {4, "d"}}};
    const auto bind = [](db::Statement& s, const Pair& p) {
        // Parameters are numbered from 1, while the columns in `read_pair` are numbered from 0.
        return db::first_failure(
            {s.bind(1, p.n), db::bind_or_null(s, 2, std::optional<std::string>(p.label))});
    };
    const auto ran = query("INSERT INTO pairs (n, label) VALUES (?, ?)",
                           [&](db::Statement& s) { return db::run_for_each(s, items, bind); });
    ASSERT_FALSE(ran);
    EXPECT_EQ(db_test::sqlite_code(ran.error()), SQLITE_CONSTRAINT) << ran.error().message();
    // The rows inserted before the failure stay: (1, a) and (2, b) are not undone.
    EXPECT_EQ(db_test::rows(*db_, "SELECT n, label FROM pairs ORDER BY n"),
              (db_test::Rows{{"1", "a"}, {"2", "b"}}));
}

TEST_F(RowReads, BindOrNullWritesNullForNothing) {
    const auto ran =
        query("INSERT INTO pairs (n, label) VALUES (?, ?)",
              [](db::Statement& s) -> std::expected<void, db::DbError> {
                  // An optional with a value binds that value, here 7, and an empty one binds
                  // NULL.
                  if (auto bound = db::first_failure({db::bind_or_null(s, 1, std::optional<std::int32_t>(7)),
                                                      db::bind_or_null(s, 2, std::optional<std::string>())});
                      !bound) {
                      return bound;
                  }
                  return s.run();
              });
    ASSERT_TRUE(ran) << ran.error().message();
    // `db_test::rows` gives each column as text, so the number 7 reads "7" and a NULL reads
    // "NULL".
    EXPECT_EQ(db_test::rows(*db_, "SELECT n, label FROM pairs"), (db_test::Rows{{"7", "NULL"}}));
}

TEST(Placeholders, OneQuestionMarkPerValue) {
    // Commas stand only between the marks: 3 gives "?,?,?" with none at the end, and 0 gives an
    // empty text.
    const std::pair<std::size_t, std::string_view> cases[] = {{0, ""}, {1, "?"}, {3, "?,?,?"}};
    for (const auto& [count, text] : cases) {
        EXPECT_EQ(db::placeholders(count), text) << count;
    }
}

}  // namespace
