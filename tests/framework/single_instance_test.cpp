// The single-instance channel: the first start listens, a later one hands over and stops.
#include "framework/plugins/single_instance.h"

#include <QTest>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_home.h"

namespace {

using framework::plugins::SingleInstance;

struct SingleInstanceTest : ::testing::Test {
    std::filesystem::path dir = test_support::make_temp_dir("single") / "run";
    ~SingleInstanceTest() override { std::filesystem::remove_all(dir.parent_path()); }
};

TEST_F(SingleInstanceTest, ALaterStartHandsItsArgumentsToTheFirst) {
    std::vector<std::vector<std::string>> received;
    std::vector<std::string> cwds;
    SingleInstance first(dir, "app", [&](std::vector<std::string> args, std::string cwd) {
        received.push_back(std::move(args));
        cwds.push_back(std::move(cwd));
    });
    ASSERT_EQ(first.claim({"prog"}, "/"), SingleInstance::Claim::primary);

    // The socket is the user's alone, in a folder only the user can enter.
    struct stat info {};
    ASSERT_EQ(::stat(first.socket_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0U);
    ASSERT_EQ(::stat(dir.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0U);

    SingleInstance second(dir, "app",
                          [](auto, auto) { ADD_FAILURE() << "the second start is never called back"; });
    EXPECT_EQ(second.claim({"prog", "--background"}, "/tmp/x"), SingleInstance::Claim::handed_over);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000));
    EXPECT_EQ(received[0], (std::vector<std::string>{"prog", "--background"}));
    EXPECT_EQ(cwds[0], "/tmp/x");

    SingleInstance third(dir, "app", {});
    EXPECT_EQ(third.claim({"prog", "again"}, "/"), SingleInstance::Claim::handed_over);
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }, 5000));
}

TEST_F(SingleInstanceTest, AStaleSocketFileDoesNotBlockTheFirstStart) {
    std::filesystem::create_directories(dir);
    test_support::write_file(dir / "app.sock", "left over by a crash");
    SingleInstance first(dir, "app", {});
    EXPECT_EQ(first.claim({"prog"}, "/"), SingleInstance::Claim::primary);
}

TEST_F(SingleInstanceTest, AfterReleaseTheNextStartBecomesTheFirst) {
    SingleInstance old_run(dir, "app", {});
    ASSERT_EQ(old_run.claim({"prog"}, "/"), SingleInstance::Claim::primary);
    old_run.release();
    EXPECT_FALSE(std::filesystem::exists(old_run.socket_path()));
    SingleInstance restarted(dir, "app", {});
    EXPECT_EQ(restarted.claim({"prog"}, "/"), SingleInstance::Claim::primary);
}

}  // namespace
