// The quit of each desktop-waits row, and the control row: a desktop whose buses hold no daemon at all.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string_view>

#include "desktop_waits.h"

namespace e2e {

TEST_P(DesktopWaits, QuitEndsAtOnce) {
    const DesktopWaitRow& row = GetParam();
    ASSERT_TRUE(start_program());
    std::printf("%s: page answered after %lld ms\n", row.name.c_str(),
                static_cast<long long>(page_took().count()));
    ASSERT_TRUE(row.provoke(*this)) << program().log();

    const auto [ended, took] = program().quit(SIGTERM, kWaitBound);
    ASSERT_TRUE(ended.has_value()) << "still running " << kWaitBound.count() << " ms after SIGTERM\n"
                                   << program().log();
    std::printf("%s: quit took %lld ms\n", row.name.c_str(), static_cast<long long>(took.count()));
    EXPECT_EQ(*ended, 0) << program().log();
    EXPECT_LT(took, kQuitLimit) << program().log();
    EXPECT_EQ(program().log().find(kLeftRunning), std::string::npos) << program().log();
    row.after_quit(*this);
}

// With no daemon on either bus the program runs as on a bare desktop, and quits as it always did.
INSTANTIATE_TEST_SUITE_P(Control, DesktopWaits, ::testing::Values(DesktopWaitRow{.name = "NoDaemons"}),
                         row_name);

}  // namespace e2e
