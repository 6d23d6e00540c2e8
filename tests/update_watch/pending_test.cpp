// What counts as a pending Steam update, the summary texts, and reading the announced set back.
#include "update_watch/pending.h"

#include <gtest/gtest.h>

namespace {

using steam_local::InstalledSteamGame;
using update_watch::PendingUpdate;

// Each argument is one condition of a pending update, so a test can take away one at a time. The
// build is optional because a game without one has nothing to form the second half of its key.
InstalledSteamGame game(std::uint32_t id, std::string name, std::uint64_t flags,
                        std::optional<std::uint64_t> build, bool fully = true) {
    InstalledSteamGame g;
    g.app_id = id;
    g.name = std::move(name);
    g.state_flags = flags;
    g.build_id = build;
    g.fully_installed = fully;
    return g;
}

TEST(PendingSteamUpdate, NeedsFullyInstalledABuildAndTheUpdateBit) {
    // Flags 6 and 4 differ in the bit of value 2, and that bit decides. The key joins id and
    // build, "570:123", and an empty name falls back to "App" and the id.
    EXPECT_EQ(update_watch::pending_steam_update(game(570, "Dota 2", 6, 123)),
              (PendingUpdate{"570:123", "Dota 2", 570}));
    EXPECT_EQ(update_watch::pending_steam_update(game(440, "", 6, 9)),
              (PendingUpdate{"440:9", "App 440", 440}));
    EXPECT_FALSE(update_watch::pending_steam_update(game(1, "no bit", 4, 1)));
    EXPECT_FALSE(update_watch::pending_steam_update(game(2, "no build", 6, std::nullopt)));
    // The update bit (2) and a build are both there, so the missing full installation is the sole
    // reason for the refusal.
    EXPECT_FALSE(update_watch::pending_steam_update(game(3, "partial", 2, 1, false)));
}

TEST(SummaryText, OneTwoThreeAndMoreUpdates) {
    std::vector<PendingUpdate> updates;
    // The list grows by one update per row, so row n is the summary of n updates. Three names are
    // spelled out; from the fourth on the rest is counted, as in "A, B, C and 1 more".
    const std::pair<std::string, std::string> expected[] = {
        {"Update available", "A"},
        {"2 game updates available", "A, B"},
        {"3 game updates available", "A, B, C"},
        {"4 game updates available", "A, B, C and 1 more"},
        {"5 game updates available", "A, B, C and 2 more"},
    };
    EXPECT_FALSE(update_watch::summary_text(updates));
    for (const auto& [title, body] : expected) {
        // The size is read before the push, so the first update gets key "0" and name "A", the
        // second "1" and "B".
        updates.push_back(
            PendingUpdate{std::to_string(updates.size()), std::string(1, char('A' + updates.size())), 0});
        const auto summary = update_watch::summary_text(updates);
        ASSERT_TRUE(summary);
        EXPECT_EQ(summary->title, title);
        EXPECT_EQ(summary->body, body);
    }
}

TEST(AnnouncedSet, OnlyAnArrayOfStringsCounts) {
    EXPECT_EQ(update_watch::parse_announced(R"(["1:2","bnet:wow:abc"])"),
              (std::vector<std::string>{"1:2", "bnet:wow:abc"}));
    // One element of the wrong type discards the whole array: ["a",1] gives an empty set, not "a".
    // An empty set makes every pending update count as new.
    for (const auto& unreadable :
         std::vector<std::optional<std::string>>{std::nullopt, "not json", R"({"a":1})", R"(["a",1])", ""}) {
        EXPECT_TRUE(update_watch::parse_announced(unreadable).empty()) << unreadable.value_or("<none>");
    }
    const std::vector<PendingUpdate> steam{{"1:2", "A", 1}, {"3:4", "B", 3}};
    const std::vector<PendingUpdate> bnet{{"bnet:wow:x", "W", 0}};
    EXPECT_EQ(update_watch::announced_text(steam, bnet), R"(["1:2","3:4","bnet:wow:x"])");
    EXPECT_EQ(update_watch::announced_text({}, {}), "[]");

    // Steam updates announced by a pass that goes no further join the Steam keys; the known keys all stay.
    const std::vector<std::string> known{"1:2", "9:9", "bnet:wow:x"};
    // "1:2" is in both lists and appears once, "3:4" goes in ahead of the first Battle.net key,
    // and "9:9" stays although it is not among the given updates.
    EXPECT_EQ(update_watch::with_steam_announced(known, steam),
              (std::vector<std::string>{"1:2", "9:9", "3:4", "bnet:wow:x"}));
    EXPECT_EQ(update_watch::with_steam_announced({}, steam), (std::vector<std::string>{"1:2", "3:4"}));
}

TEST(Unnotified, KeepsOrderAndComparesWholeKeys) {
    const std::vector<PendingUpdate> pending{{"1:2", "A", 1}, {"1:3", "A", 1}, {"2:2", "B", 2}};
    // "2:" is a mere prefix of "2:2", and "1:2" shares its app id with "1:3". Neither may hide the
    // other update: just an equal key counts as announced.
    const std::vector<std::string> announced{"1:2", "2:", "x"};
    const auto fresh = update_watch::unnotified(pending, announced);
    ASSERT_EQ(fresh.size(), 2U);
    EXPECT_EQ(fresh[0].key, "1:3");
    EXPECT_EQ(fresh[1].key, "2:2");
}

}  // namespace
