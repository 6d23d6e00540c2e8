// The Linux system opener, run against stand-in opener programs in a temporary folder.
#include "platform/opener.h"

#include <chrono>
#include <filesystem>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/async/async.h"
#include "runtime/async/reaper.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// Runs the real opener code against small shell scripts, so a test sees exactly which arguments a
// started program received and can choose its exit status or running time.
class OpenerTest : public ::testing::Test {
  protected:
    OpenerTest() : dir_(test_support::make_temp_dir("opener")) {}
    ~OpenerTest() override { fs::remove_all(dir_); }

    // A stand-in opener that appends its arguments, one per line, to args.txt and exits with `status`.
    std::string script(const std::string& name, const std::string& body) {
        const fs::path path = dir_ / name;
        test_support::write_file(path, "#!/bin/sh\n" + body);
        // The kernel refuses to execute a script without the execute bit, so the opener could not
        // start it.
        fs::permissions(path, fs::perms::owner_all);
        return path.string();
    }
    // The quoted "$@" keeps an argument with spaces on one line; an argument split on the way
    // would show up as extra lines. Appending lets several opens add up in one file.
    std::string recorder(int status) {
        return script("record", "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" +
                                    (dir_ / "args.txt").string() + "'; done\nexit " + std::to_string(status) +
                                    "\n");
    }
    // A missing file reads as empty, so a test can compare with "" when no opener should have run.
    [[nodiscard]] std::string recorded() const {
        return fs::exists(dir_ / "args.txt") ? test_support::read_file(dir_ / "args.txt") : "";
    }

    fs::path dir_;
    // Declared before reaper_, which is built on it: members are destroyed in reverse order, so
    // the runtime outlives the reaper.
    runtime::Runtime runtime_{runtime::RuntimeOptions{.io_threads = 2, .blocking_threads = 1}};
    runtime::children::Reaper reaper_{runtime_};
};

TEST_F(OpenerTest, PassesTheTargetAsOneArgument) {
    auto opener = platform::system_opener(reaper_, {recorder(0), std::chrono::seconds(10)});
    // The space and the $(id) would be split or substituted if the target ever passed through a
    // shell unquoted.
    EXPECT_TRUE(opener->open("https://example.test/a b?c=$(id)"));
    EXPECT_TRUE(opener->open("/home/user/some folder"));
    EXPECT_EQ(recorded(), "https://example.test/a b?c=$(id)\n/home/user/some folder\n");
}

TEST_F(OpenerTest, RefusesTargetsThatCouldPassAsOptions) {
    auto opener = platform::system_opener(reaper_, {recorder(0), std::chrono::seconds(10)});
    // The last three contain a colon yet have no valid scheme: one is empty, one starts with a
    // digit and one with a dash.
    for (const auto* target : {"-h", "--help", "", "relative/path", "://x", "1http://x", "-x:y"}) {
        EXPECT_FALSE(opener->open(target)) << target;
    }
    EXPECT_EQ(recorded(), "") << "nothing was started";
}

TEST_F(OpenerTest, ExitStatusDecides) {
    auto failing = platform::system_opener(reaper_, {recorder(4), std::chrono::seconds(10)});
    const auto result = failing->open("steam://open/downloads");
    ASSERT_FALSE(result);
    EXPECT_NE(result.error().message.find("status 4"), std::string::npos) << result.error().message;

    // A program that cannot be started is an error too, not only one that exits with a nonzero
    // status.
    auto missing =
        platform::system_opener(reaper_, {(dir_ / "no-such-opener").string(), std::chrono::seconds(10)});
    EXPECT_FALSE(missing->open("https://example.test"));
}

TEST_F(OpenerTest, AnOpenerStillRunningAfterTheBoundCountsAsOpened) {
    // Like xdg-open's generic fallback that runs the browser in the foreground.
    auto slow =
        platform::system_opener(reaper_, {script("slow", "exec sleep 1\n"), std::chrono::milliseconds(200)});
    EXPECT_TRUE(slow->open("https://example.test"));
}

TEST(OpenableTarget, SchemesAndAbsolutePaths) {
    struct Case {
        std::string target;
        bool ok;
    };
    // A scheme starts with a letter and may go on with letters, digits, '+', '.' or '-', hence
    // "a+b.c-d:x" passes while "9x:y" and "a b:c" do not. An absolute path needs no scheme.
    const std::vector<Case> cases = {
        {"https://a.test", true},
        {"steam://run/440", true},
        {"mailto:a@b.test", true},
        {"a+b.c-d:x", true},
        {"/abs/path", true},
        {"-https://a.test", false},
        {"--", false},
        {"", false},
        {"rel/path", false},
        {"9x:y", false},
        {"a b:c", false},
        {":x", false},
        {"noscheme", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::is_openable_target(c.target), c.ok) << c.target;
    }
}

}  // namespace
