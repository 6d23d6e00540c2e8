// The running Steam game from a process list: fixture trees laid out as /proc, and one real process whose
// argv is a launch wrapper's.
#include "platform/running_steam_game.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/proc_tree.h"
#include "support/steam_launch_stand_in.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using test_support::steam_launch_argv;
using test_support::write_process;

// A user id that no process of the test machine runs as.
constexpr uid_t kForeignUid = 4242;

struct ProcTree {
    fs::path root = test_support::make_temp_dir("proc-tree");
    ~ProcTree() { fs::remove_all(root); }
};

TEST(RunningSteamGame, FixtureTrees) {
    const bool root_user = ::geteuid() == 0;
    const struct {
        const char* name;
        void (*build)(const fs::path&);
        std::optional<std::uint32_t> expected;
    } cases[] = {
        {"no wrapper",
         [](const fs::path& r) {
             write_process(r, 1, {"/sbin/init"}, 1);
             write_process(r, 200, {"/usr/lib/steam/steam", "-silent"}, 50);
             write_process(r, 2, {}, 1);  // a kernel thread: empty cmdline
         },
         std::nullopt},
        {"wrapper present",
         [](const fs::path& r) {
             write_process(r, 200, {"/usr/lib/steam/steam"}, 50);
             write_process(r, 300, steam_launch_argv("AppId=440"), 60);
         },
         440},
        {"two games: the one started last",
         [](const fs::path& r) {
             write_process(r, 300, steam_launch_argv("AppId=570"), 90);
             write_process(r, 301, steam_launch_argv("AppId=440"), 70);
         },
         570},
        {"the largest app id",
         [](const fs::path& r) { write_process(r, 300, steam_launch_argv("AppId=4294967295"), 1); },
         4294967295U},
        {"unreadable entries are passed over",
         [](const fs::path& r) {
             fs::create_directories(r / "301" / "cmdline");  // a folder where the file should be
             fs::create_directories(r / "302");              // no cmdline at all
             fs::create_symlink("302", r / "self");
             test_support::write_file(r / "sys" / "cmdline", "x");
             write_process(r, 303, steam_launch_argv("AppId=730"), 5);
             fs::remove(r / "303" / "stat");  // gone between the reads: start time unknown
         },
         730},
        {"malformed ids",
         [](const fs::path& r) {
             int pid = 400;
             for (const char* word : {"AppId=", "AppId=abc", "AppId=-5", "AppId=+440", "AppId=4294967296",
                                      "AppId=0", "AppId=44x", "AppId= 440", "appid=440"}) {
                 write_process(r, pid++, steam_launch_argv(word), 10);
             }
         },
         std::nullopt},
        {"AppId only after --, or without SteamLaunch",
         [](const fs::path& r) {
             write_process(r, 500, {"reaper", "SteamLaunch", "--", "game", "AppId=440"}, 1);
             write_process(r, 501, {"game", "AppId=440"}, 1);
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        const ProcTree tree;
        c.build(tree.root);
        EXPECT_EQ(platform::running_steam_app_in(tree.root, ::geteuid()), c.expected) << c.name;
    }

    // Another user's game is not this user's.
    const ProcTree tree;
    write_process(tree.root, 300, steam_launch_argv("AppId=440"), 60);
    EXPECT_EQ(platform::running_steam_app_in(tree.root, kForeignUid), std::nullopt);
    if (root_user) {
        fs::path wrapper = tree.root / "300";
        ASSERT_EQ(::chown(wrapper.c_str(), kForeignUid, kForeignUid), 0);
        write_process(tree.root, 301, steam_launch_argv("AppId=570"), 10);
        EXPECT_EQ(platform::running_steam_app_in(tree.root, ::geteuid()), 570U);
        EXPECT_EQ(platform::running_steam_app_in(tree.root, kForeignUid), 440U);
    }
    EXPECT_EQ(platform::running_steam_app_in(tree.root / "missing", ::geteuid()), std::nullopt);
}

// Polls the real process list until `expected` shows for `owner` or two seconds pass.
std::optional<std::uint32_t> seen_within(uid_t owner, std::optional<std::uint32_t> expected) {
    std::optional<std::uint32_t> seen;
    for (int i = 0; i < 200; ++i) {
        seen = platform::running_steam_app_in("/proc", owner);
        if (seen == expected) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return seen;
}

// A stand-in wrapper that waits on its stdin. As root it runs under a user of its own, so that the real
// program and other tests on this machine, which probe their own user's processes, never see it.
TEST(RunningSteamGame, ARealProcessUnderTheWrapper) {
    const uid_t owner = ::geteuid() == 0 ? kForeignUid : ::geteuid();
    test_support::SteamLaunchStandIn game(440, ::geteuid() == 0 ? std::optional<uid_t>(owner) : std::nullopt);
    ASSERT_TRUE(game.started());
    EXPECT_EQ(seen_within(owner, 440U), 440U);

    const auto status = game.end();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(seen_within(owner, std::nullopt), std::nullopt);
}

}  // namespace
