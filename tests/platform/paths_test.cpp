// The XDG folders of the application.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include "support/temp_home.h"

namespace {

// The application id is appended to each variable's folder, so applications sharing the same base
// folders stay apart.
TEST(Paths, XdgVariablesWinWhenAbsolute) {
    test_support::TempHome home;
    EXPECT_EQ(platform::app_data_dir("com.example.app"), home.data_home() / "com.example.app");
    EXPECT_EQ(platform::app_config_dir("com.example.app"), home.config_home() / "com.example.app");
    EXPECT_EQ(platform::app_cache_dir("com.example.app"), home.cache_home() / "com.example.app");
}

TEST(Paths, FallBackToTheHomeFolder) {
    test_support::TempHome home;
    struct Case {
        std::optional<std::string> value;  // of each XDG_*_HOME
    };
    // Unset, empty and relative values are all ignored.
    for (const auto& value : {std::optional<std::string>(), std::optional<std::string>(""),
                              std::optional<std::string>("relative/dir")}) {
        // All three variables get the same value, so the differing results below can come only
        // from each function's own default under the home folder.
        home.set_env("XDG_DATA_HOME", value);
        home.set_env("XDG_CONFIG_HOME", value);
        home.set_env("XDG_CACHE_HOME", value);
        EXPECT_EQ(platform::app_data_dir("id"), home.home() / ".local/share/id");
        EXPECT_EQ(platform::app_config_dir("id"), home.home() / ".config/id");
        EXPECT_EQ(platform::app_cache_dir("id"), home.home() / ".cache/id");
    }
}

// Both variables have to go: an absolute XDG_DATA_HOME would answer before the home folder is
// looked up, and HOME would answer before the password database.
TEST(Paths, WithoutHomeThePasswordEntryServes) {
    test_support::TempHome home;
    home.set_env("XDG_DATA_HOME", std::nullopt);
    home.set_env("HOME", std::nullopt);
    const auto data = platform::app_data_dir("id");
    // This machine's user has a home in the password database; the folder then lies under it.
    ASSERT_TRUE(data) << platform::path_error_message(data.error());
    EXPECT_TRUE(data->is_absolute());
    EXPECT_EQ(data->filename(), "id");
    // The home itself depends on the machine, so only the tail is checked: from
    // <home>/.local/share/id, two steps up lead to .local.
    EXPECT_EQ(data->parent_path().parent_path().filename(), ".local");
    // The lookup above succeeded, so the text for a missing home is asked for directly.
    EXPECT_FALSE(platform::path_error_message(platform::PathError::no_home).empty());
}

TEST(Paths, HomeIsAnAbsoluteHomeVariableElseThePasswordEntry) {
    test_support::TempHome home;
    home.set_env("HOME", std::nullopt);
    // Read while HOME is unset, this is the password entry's folder, which the unset, empty and
    // relative cases below must give again.
    const auto from_passwd = platform::home_dir();
    ASSERT_TRUE(from_passwd) << "this machine's user has a home in the password database";
    EXPECT_TRUE(from_passwd->is_absolute());
    struct Case {
        std::optional<std::string> value;
        std::filesystem::path expected;
    };
    // The first case differs from the rest: an absolute HOME wins over the password entry even
    // though that entry exists.
    for (const auto& c : {Case{home.home().string(), home.home()}, Case{std::nullopt, *from_passwd},
                          Case{"", *from_passwd}, Case{"relative/home", *from_passwd}}) {
        home.set_env("HOME", c.value);
        const auto found = platform::home_dir();
        ASSERT_TRUE(found) << c.value.value_or("(unset)");
        EXPECT_EQ(*found, c.expected) << c.value.value_or("(unset)");
    }
}

// The id is used only in the fallback: XDG_RUNTIME_DIR is returned as it stands, while the cache
// folder gets the id appended.
TEST(Paths, RuntimeFolderIsAnAbsoluteXdgRuntimeDirElseTheCacheFolder) {
    test_support::TempHome home;
    EXPECT_EQ(platform::runtime_dir("id"), home.runtime_dir()) << "the folder itself, not one inside it";
    for (const auto& value : {std::optional<std::string>(), std::optional<std::string>(""),
                              std::optional<std::string>("relative/run")}) {
        // Only this variable changes; XDG_CACHE_HOME keeps the temporary home's value, so the
        // fallback lands in cache_home() and not in a default under HOME.
        home.set_env("XDG_RUNTIME_DIR", value);
        EXPECT_EQ(platform::runtime_dir("id"), home.cache_home() / "id");
    }
}

}  // namespace
