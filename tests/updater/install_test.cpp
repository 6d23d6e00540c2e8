// Putting a verified artifact in place: the atomic executable swap of Linux and the bundle swap of macOS,
// both on real files.
#include "updater/install.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/update_install.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

void write(const fs::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

mode_t mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0);
    return info.st_mode & 07777;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class Install : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("lumenhaven-install-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(Install, ReplacesTheExecutableInPlaceWithItsRunBitAndNoLeftovers) {
    const fs::path program = root_ / "lumenhaven";
    write(program, "old program");
    ASSERT_EQ(::chmod(program.c_str(), 0750 | S_ISUID), 0);
    // A process that opened the old file keeps reading the old bytes: the swap is a rename, not a rewrite.
    std::ifstream running(program, std::ios::binary);

    ASSERT_TRUE(updater::install("new program", program));

    EXPECT_EQ(test_support::read_file(program), "new program");
    EXPECT_EQ(mode_of(program), 0750U);  // same permissions, set-id bit dropped
    EXPECT_EQ(entries(root_), 1U);
    std::string old;
    std::getline(running, old);
    EXPECT_EQ(old, "old program");

    // Without run bits the owner still gets one; a missing target becomes 0755.
    ASSERT_EQ(::chmod(program.c_str(), 0644), 0);
    ASSERT_TRUE(updater::install("newer", program));
    EXPECT_EQ(mode_of(program), 0744U);
    ASSERT_TRUE(updater::install("fresh", root_ / "fresh"));
    EXPECT_EQ(mode_of(root_ / "fresh"), 0755U);
}

TEST_F(Install, AFailedInstallLeavesTheInstalledProgramAndNoTempFile) {
    // A folder where the program should be: the rename fails after the temp file was fully written.
    const fs::path program = root_ / "lumenhaven";
    fs::create_directory(program);
    write(program / "inside", "keep");
    const auto failed = updater::install("new program", program);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().kind, updater::UpdaterError::Kind::install_io);
    EXPECT_FALSE(failed.error().detail.empty());
    EXPECT_EQ(test_support::read_file(program / "inside"), "keep");
    EXPECT_EQ(entries(root_), 1U);

    // A folder that does not exist, and an unknown location.
    EXPECT_FALSE(updater::install("x", root_ / "missing" / "lumenhaven"));
    EXPECT_EQ(updater::install("x", fs::path()).error().kind, updater::UpdaterError::Kind::install_io);
}

TEST_F(Install, SwapsABundleFolderAndPutsTheOldOneBackWhenTheSwapFails) {
    const fs::path bundle = root_ / "Lumenhaven.app";
    fs::create_directories(bundle / "Contents" / "MacOS");
    write(bundle / "Contents" / "MacOS" / "lumenhaven", "old");
    const fs::path replacement = root_ / "unpacked.app";
    fs::create_directories(replacement / "Contents" / "MacOS");
    write(replacement / "Contents" / "MacOS" / "lumenhaven", "new");

    ASSERT_TRUE(platform::replace_bundle(replacement, bundle));
    EXPECT_EQ(test_support::read_file(bundle / "Contents" / "MacOS" / "lumenhaven"), "new");
    EXPECT_EQ(entries(root_), 1U);

    const auto failed = platform::replace_bundle(root_ / "gone.app", bundle);
    ASSERT_FALSE(failed);
    EXPECT_EQ(test_support::read_file(bundle / "Contents" / "MacOS" / "lumenhaven"), "new");
    EXPECT_EQ(entries(root_), 1U);
}

TEST(InstallPaths, FindsTheBundleOfAnExecutable) {
    EXPECT_EQ(platform::bundle_of("/Applications/Lumenhaven.app/Contents/MacOS/lumenhaven"),
              fs::path("/Applications/Lumenhaven.app"));
    EXPECT_EQ(platform::bundle_of("/usr/bin/lumenhaven"), fs::path());
    EXPECT_EQ(platform::bundle_of("/Applications/Lumenhaven/Contents/MacOS/lumenhaven"), fs::path());
    EXPECT_EQ(platform::bundle_of("/A.app/Contents/Resources/lumenhaven"), fs::path());
    // This build's executable is where an update would go.
    const auto target = platform::update_target();
    ASSERT_TRUE(target);
    EXPECT_EQ(target->filename(), "test_updater");
    EXPECT_EQ(platform::update_platform_key().substr(0, 6), "linux-");
}

}  // namespace
