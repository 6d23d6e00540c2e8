// The test harness's own waits: a wait that gives up must leave nothing behind that the engine's late answer
// can still write into.
#include "harness.h"

#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(Harness, AnEvalThatGivesUpIsNotAnsweredIntoTheNextOne) {
    auto recorded = std::make_shared<framework_test::Recorded>();
    auto app = framework_test::test_builder(recorded).build(framework_test::test_context());
    framework_test::run_with(*app, [&](framework::App& running) {
        ASSERT_TRUE(framework_test::wait_for_page(running));
        QWebEnginePage* page = running.window("main")->page();
        // The page's thread stays busy for longer than the first eval and its wait for a read in flight, so
        // the engine answers that read only after the eval returned.
        page->runJavaScript("{ const until = Date.now() + 3000; while (Date.now() < until) {} }");
        EXPECT_FALSE(framework_test::eval(page, "'first'", 100).has_value());
        const auto second = framework_test::eval(page, "'second'");
        ASSERT_TRUE(second);
        EXPECT_TRUE(second->ok);
        EXPECT_EQ(second->value, "second");
    });
}

}  // namespace
