// The page's grants: which framework and plugin commands pass the access check, and the opener's scope.
#include "context/permissions.h"

#include <set>

#include <gtest/gtest.h>

namespace {

// Holds the page's rights against tables of expected answers. A plugin command passes
// command_allowed when its exact key is granted, the window is the main one and the content is
// local, while the application's own commands pass without a grant. The opener's address check and
// the glob matcher are separate functions with tests of their own. The table itself is checked
// first: keys are distinct and well formed, and two of them carry a double grant.
TEST(Permissions, DistinctPluginKeysWithTwoDoubleGrants) {
    std::set<std::string_view> keys;
    for (const auto& g : context::granted_plugin_commands()) {
        // insert reports false in second when the key is already in the set, which is how a
        // duplicate is noticed.
        EXPECT_TRUE(keys.insert(g.key).second) << g.key;
        ASSERT_TRUE(g.key.starts_with("plugin:")) << g.key;
        EXPECT_NE(g.key.find('|'), std::string_view::npos) << g.key;
        const bool doubled = g.key == "plugin:opener|open_url" || g.key == "plugin:process|restart";
        EXPECT_EQ(g.grants, doubled ? 2 : 1) << g.key;
    }
    EXPECT_TRUE(context::denied_plugin_commands().empty());
}

// The label and the local flag are held at values that pass, so the command name alone decides
// each case. A plugin command that is merely absent from the grants is refused; it needs no entry
// among the denied ones, which the test above found empty.
TEST(Permissions, GrantedVersusRefused) {
    struct Case {
        std::string command;
        bool allowed;
    };
    const std::vector<Case> cases = {
        // What the page relies on.
        {"plugin:event|listen", true},
        {"plugin:event|unlisten", true},
        {"plugin:window|is_visible", true},
        {"plugin:window|is_fullscreen", true},
        {"plugin:window|set_fullscreen", true},
        {"plugin:window|unminimize", true},
        {"plugin:window|set_focus", true},
        {"plugin:dialog|open", true},
        {"plugin:opener|open_url", true},
        {"plugin:process|restart", true},
        {"plugin:updater|check", true},
        {"plugin:updater|download_and_install", true},
        // Not granted although the framework's page library offers them.
        {"plugin:window|close", false},
        {"plugin:window|hide", false},
        {"plugin:window|show", false},
        {"plugin:window|set_size", false},
        {"plugin:window|set_title", false},
        {"plugin:window|start_dragging", false},
        {"plugin:dialog|message", false},
        {"plugin:dialog|save", false},
        {"plugin:dialog|ask", false},
        {"plugin:autostart|enable", false},
        {"plugin:autostart|is_enabled", false},
        {"plugin:fs|read_file", false},
        {"plugin:fs|write_file", false},
        {"plugin:window-state|save_window_state", false},
        {"plugin:window-state|restore_state", false},
        // Exact matching only.
        {"plugin:window|Set_focus", false},
        {"plugin:window|set_focus ", false},
        {"plugin:Window|set_focus", false},
        {"plugin:|", false},
        {"plugin:", false},
        // The application's own commands are not governed by the table.
        {"ping", true},
        {"library_get", true},
        {"no_such_command", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context::command_allowed(c.command, "main", true), c.allowed) << c.command;
    }
}

// The counterpart to the test above: the command is one known to be granted, and now the flag and
// the label vary. The labels are near misses in case and length, so a prefix or case-blind
// comparison would let one through. ping passes under each of them, because the label matters to
// plugin commands alone.
TEST(Permissions, OnlyTheMainWindowWithLocalContent) {
    EXPECT_TRUE(context::command_allowed("plugin:dialog|open", "main", true));
    EXPECT_FALSE(context::command_allowed("plugin:dialog|open", "main", false));
    for (const auto* label : {"Main", "main2", "", "mai", "other"}) {
        EXPECT_FALSE(context::command_allowed("plugin:dialog|open", label, true)) << label;
        EXPECT_TRUE(context::command_allowed("ping", label, true)) << label;
    }
}

TEST(Permissions, RefusalTexts) {
    EXPECT_EQ(context::not_allowed_by_acl("plugin:window|close"),
              "Command plugin:window|close not allowed by ACL");
    EXPECT_EQ(context::not_supported("plugin:menu|new"), "Command plugin:menu|new not supported");
}

TEST(Permissions, OpenerScope) {
    struct Case {
        std::string url;
        bool allowed;
    };
    const std::vector<Case> cases = {
        {"https://store.steampowered.com/app/440", true},
        {"http://example.test", true},
        {"mailto:someone@example.test", true},
        {"tel:+15550100", true},
        {"https://", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"steam://run/440", false},
        {"HTTPS://example.test", false},
        {" https://example.test", false},
        {"ftp://example.test", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context::opener_url_allowed(c.url), c.allowed) << c.url;
    }
}

// A star takes any run of characters, even none, and a question mark takes exactly one. The whole
// text has to be used up: for *.png and x.png.png the star must stretch over x.png, since stopping
// at the first .png would leave four characters over. For the same reason an empty pattern matches
// empty text and nothing else.
TEST(Glob, StarAndQuestionMark) {
    struct Case {
        std::string pattern, text;
        bool match;
    };
    const std::vector<Case> cases = {
        {"main", "main", true},       {"main", "main2", false},   {"m*", "main", true}, {"*", "", true},
        {"a*b*c", "aXbYc", true},     {"a*b*c", "aXbY", false},   {"a?c", "abc", true}, {"a?c", "ac", false},
        {"*.png", "x.png.png", true}, {"*.png", "x.pngx", false}, {"", "", true},       {"", "x", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(context::glob_match(c.pattern, c.text), c.match) << c.pattern << " ~ " << c.text;
    }
}

}  // namespace
