#include "platform/autostart.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/temp_home.h"

namespace {

TEST(XdgAutostart, EnableWritesAQuotedEntryAndDisableRemovesIt) {
    test_support::TempHome home;
    const auto entry = home.config_home() / "autostart" / "Lumenhaven.desktop";
    auto autostart = platform::make_autostart("Lumenhaven", "/opt/My Apps/lumen$haven \"x\" 100%\\bin",
                                              {"--background"}, "com.morvaine.lumenhaven");

    EXPECT_EQ(autostart->is_enabled(), false);
    ASSERT_TRUE(autostart->enable());
    EXPECT_EQ(autostart->is_enabled(), true);
    // Quoted argument escapes (\" \$ \\), then the desktop-entry string escape doubles each backslash, and
    // % is doubled for Exec.
    EXPECT_EQ(test_support::read_file(entry),
              "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Lumenhaven\n"
              "Comment=Lumenhaven startup script\n"
              "Exec=\"/opt/My Apps/lumen\\\\$haven \\\\\"x\\\\\" 100%%\\\\\\\\bin\" --background\n"
              "Icon=com.morvaine.lumenhaven\nStartupNotify=false\nTerminal=false\n");
    struct stat info {};
    ASSERT_EQ(::stat(entry.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0644u);

    // Enabling again replaces the entry in place and leaves no temporary files behind.
    ASSERT_TRUE(autostart->enable());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(entry.parent_path()),
                            std::filesystem::directory_iterator()),
              1);

    ASSERT_TRUE(autostart->disable());
    EXPECT_FALSE(std::filesystem::exists(entry));
    EXPECT_EQ(autostart->is_enabled(), false);
    EXPECT_TRUE(autostart->disable());  // nothing left to remove is fine
}

TEST(XdgAutostart, FallsBackToHomeConfigAndReportsFailures) {
    test_support::TempHome home;
    home.set_env("XDG_CONFIG_HOME", std::nullopt);
    auto autostart = platform::make_autostart("Lumenhaven", "/usr/bin/lumenhaven", {"--background"}, "");
    ASSERT_TRUE(autostart->enable());
    EXPECT_TRUE(std::filesystem::exists(home.home() / ".config/autostart/Lumenhaven.desktop"));
    EXPECT_NE(test_support::read_file(home.home() / ".config/autostart/Lumenhaven.desktop")
                  .find("\nExec=\"/usr/bin/lumenhaven\" --background\n"),
              std::string::npos);

    // The autostart folder is taken by a file: enable cannot write and says so.
    const auto blocked = home.root() / "blocked";
    test_support::write_file(blocked / "autostart", "not a folder");
    home.set_env("XDG_CONFIG_HOME", blocked.string());
    auto failed = autostart->enable();
    ASSERT_FALSE(failed);
    EXPECT_FALSE(failed.error().empty());
}

}  // namespace
