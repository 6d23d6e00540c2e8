// Crash-safe replacement of a file: the content and permissions it leaves, and what a failure leaves.
#include "platform/atomic_file.h"

#include <filesystem>

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

unsigned mode_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

std::size_t entries(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class AtomicFileTest : public ::testing::Test {
  protected:
    AtomicFileTest() : dir_(test_support::make_temp_dir("atomic-file")) {}
    ~AtomicFileTest() override {
        fs::permissions(dir_, fs::perms::owner_all);
        fs::remove_all(dir_);
    }
    fs::path dir_;
};

TEST_F(AtomicFileTest, WritesOrReplacesWithTheAskedPermissionsAndNoLeftovers) {
    struct Case {
        std::string content;
        unsigned permissions;
        unsigned expected;
    };
    const fs::path file = dir_ / "entry.desktop";
    // Owner-only when asked; set-id and sticky bits are never given.
    for (const auto& c : {Case{"first", 0644, 0644}, Case{"", platform::kOwnerOnly, 0600},
                          Case{std::string(200'000, 'x'), 04755, 0755}, Case{"last", 0640, 0640}}) {
        ASSERT_TRUE(platform::write_file_atomically(file, c.content, c.permissions));
        EXPECT_EQ(test_support::read_file(file), c.content);
        EXPECT_EQ(mode_of(file), c.expected);
        EXPECT_EQ(entries(dir_), 1U);
    }
}

TEST_F(AtomicFileTest, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
    // A non-empty folder where the file should go: everything succeeds up to the rename.
    const fs::path target = dir_ / "window-state.json";
    fs::create_directory(target);
    test_support::write_file(target / "inside", "keep");
    const auto written = platform::write_file_atomically(target, "new");
    ASSERT_FALSE(written);
    EXPECT_EQ(test_support::read_file(target / "inside"), "keep");
    EXPECT_EQ(entries(dir_), 1U);

    // A folder that does not exist fails at the start and creates nothing.
    EXPECT_FALSE(platform::write_file_atomically(dir_ / "missing" / "file", "new"));
    EXPECT_EQ(entries(dir_), 1U);
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileIntact) {
    const fs::path target = dir_ / "program";
    ASSERT_TRUE(platform::write_file_atomically(target, "old content", 0755));
    // A file size limit makes the write itself fail (EFBIG, with SIGXFSZ ignored), as a full disk would.
    rlimit old_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    rlimit small = old_limit;
    small.rlim_cur = 4096;
    struct sigaction ignore {};
    struct sigaction old_action {};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old_action);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto written = platform::write_file_atomically(target, std::string(64 * 1024, 'n'), 0755);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    ::sigaction(SIGXFSZ, &old_action, nullptr);

    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), std::errc::file_too_large);
    EXPECT_EQ(test_support::read_file(target), "old content");
    EXPECT_EQ(entries(dir_), 1U);
}

TEST_F(AtomicFileTest, AReplacementDroppedBeforeCommitChangesNothing) {
    const fs::path target = dir_ / "entry";
    test_support::write_file(target, "old");
    {
        auto replacement = platform::AtomicFile::create(target, 0644);
        ASSERT_TRUE(replacement);
        ASSERT_TRUE(replacement->write("half of the new"));
        EXPECT_EQ(entries(dir_), 2U) << "the temporary file lies beside the target";
    }
    EXPECT_EQ(test_support::read_file(target), "old");
    EXPECT_EQ(entries(dir_), 1U);
}

}  // namespace
