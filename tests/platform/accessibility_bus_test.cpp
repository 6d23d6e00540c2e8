// The accessibility service's status over a private session bus (with-private-bus.sh), against stand-ins
// of org.a11y.Bus: what each answer means, and a service that hung costs no more than the limit.
#include "platform/accessibility_bus.h"

#include <chrono>
#include <cstdlib>
#include <optional>

#include <gtest/gtest.h>

#include "support/desktop_bus_services.h"

namespace {

using namespace std::chrono_literals;
using platform::AccessibilityBus;

class AccessibilityBusStatus : public ::testing::Test {
  protected:
    void SetUp() override {
        if (std::getenv("LUMENHAVEN_TEST_PRIVATE_BUS") == nullptr) {
            GTEST_SKIP() << "needs the private session bus of with-private-bus.sh";
        }
    }
};

TEST_F(AccessibilityBusStatus, EachAnswerAndItsAbsence) {
    EXPECT_EQ(platform::accessibility_bus_status(2s), AccessibilityBus::absent) << "nobody owns the name";
    struct Case {
        bool is_enabled;
        bool screen_reader;
        AccessibilityBus expected;
    };
    for (const Case& c : {Case{false, false, AccessibilityBus::off}, Case{true, false, AccessibilityBus::on},
                          Case{false, true, AccessibilityBus::on}}) {
        SCOPED_TRACE(testing::Message()
                     << "IsEnabled " << c.is_enabled << ", ScreenReaderEnabled " << c.screen_reader);
        const test_support::FakeAccessibilityBus service(c.is_enabled, c.screen_reader, /*frozen=*/false);
        EXPECT_EQ(platform::accessibility_bus_status(5s), c.expected);
    }
}

TEST_F(AccessibilityBusStatus, HungServiceIsSilentAtTheLimit) {
    const test_support::FakeAccessibilityBus service(true, true, /*frozen=*/true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(platform::accessibility_bus_status(300ms), AccessibilityBus::silent);
    const auto took = std::chrono::steady_clock::now() - start;
    // Wide: only a wait on the service's own 25 s limit fails.
    EXPECT_LT(took, 5s) << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms";
    EXPECT_GE(took, 300ms);
}

}  // namespace
