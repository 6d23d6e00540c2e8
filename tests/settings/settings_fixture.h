#pragma once
// A fresh database in a private home folder, for the settings tests.

#include "support/db_fixture.h"

namespace settings_test {

using SettingsDb = test_support::DbFixture;

}  // namespace settings_test
