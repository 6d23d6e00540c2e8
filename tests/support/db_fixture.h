#pragma once
// A fresh database in a private home folder, stamped by a fake clock: the fixture of every test of what the
// local store holds. A fixture that adds rows overrides SetUp, calls this one first and stops on its failure.

#include <cstdint>
#include <memory>

#include <gtest/gtest.h>

#include "db/db.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

namespace test_support {

// The program's database in `home`'s data folder, stamped by `clock`; none, with the test failed, when it
// cannot be opened.
inline std::shared_ptr<db::Db> open_app_db(const TempHome& home, const runtime::Clock& clock) {
    auto opened = db::open(home.data_home() / "app", clock);
    EXPECT_TRUE(opened) << opened.error().message();
    return opened ? *opened : nullptr;
}

class DbFixture : public ::testing::Test {
  public:
    // Where the clock stands when a test starts.
    static constexpr std::int64_t kStart = 1'700'000'000;

  protected:
    void SetUp() override {
        auto opened = db::open(home_.data_home() / "app", clock_);
        ASSERT_TRUE(opened) << opened.error().message();
        db_ = *opened;
    }

    TempHome home_;
    FakeClock clock_{kStart};
    std::shared_ptr<db::Db> db_;
};

}  // namespace test_support
