#pragma once
// A fresh database in a private home folder, for the settings tests.

#include <memory>

#include <gtest/gtest.h>

#include "db/db.h"
#include "support/fake_clock.h"
#include "support/temp_home.h"

namespace settings_test {

class SettingsDb : public ::testing::Test {
  protected:
    void SetUp() override {
        auto opened = db::open(home_.data_home() / "app", clock_);
        ASSERT_TRUE(opened) << opened.error().message();
        db_ = *opened;
    }

    test_support::TempHome home_;
    test_support::FakeClock clock_{1'700'000'000};
    std::shared_ptr<db::Db> db_;
};

}  // namespace settings_test
