// The custom background commands and error_log_reveal through the real table.
#include <gtest/gtest.h>

#include "db/db.h"
#include "platform/opener.h"
#include "support/command_table_fixture.h"
#include "support/fake_opener.h"

namespace {

// Opens a real database under the test's home and hands it to the app's managed states, so that
// commands called by name run against it.
class BackgroundRows : public commands_test::CommandTable {
  protected:
    BackgroundRows() {
        auto db = db::open(home_.data_home() / app_.identifier());
        EXPECT_TRUE(db);
        // The failed expectation above does not stop the constructor, so the guard keeps *db from
        // being read without a value.
        if (db) {
            app_.states().manage(*db);
        }
    }

    test_support::CallProbe::Reply call(const std::string& name, const std::string& args = "{}") {
        return answered(name, args);
    }

    // A reference to the fixture's own fake, so what a command opens shows up here.
    test_support::FakeOpener& opener_ = objects_.opener;
};

TEST_F(BackgroundRows, SetReadAndClearACustomImage) {
    EXPECT_EQ(call("theme_background_path").json, "null");
    const auto image = home_.root() / "picked.png";
    // A PNG signature followed by plain text is no real picture; that it is accepted shows the
    // command does not decode the pixels.
    test_support::write_file(image, std::string("\x89PNG\r\n\x1A\n", 8) + "pixels");

    const auto set = call("theme_background_set_custom", nlohmann::json{{"path", image.string()}}.dump());
    ASSERT_TRUE(set.ok) << set.json;
    const auto path = call("theme_background_path");
    ASSERT_TRUE(path.ok);
    // The reply is a JSON string, so it is parsed to drop the quotes and escapes before it is used
    // as a path.
    const std::filesystem::path stored = nlohmann::json::parse(path.json).get<std::string>();
    EXPECT_EQ(stored.parent_path(), home_.data_home() / app_.identifier() / "backgrounds");
    EXPECT_EQ(test_support::read_file(stored), test_support::read_file(image));

    EXPECT_EQ(call("theme_background_clear").json, "null");
    EXPECT_EQ(call("theme_background_path").json, "null");
    EXPECT_FALSE(std::filesystem::exists(stored));
}

TEST_F(BackgroundRows, RefusalsCarryTheModulesText) {
    const auto missing = call("theme_background_set_custom", R"({"path":"/no/such/image.png"})");
    EXPECT_FALSE(missing.ok);
    // The exact text is left open; it only must not be an empty JSON string.
    EXPECT_NE(missing.json, "\"\"");
    const auto no_arg = call("theme_background_set_custom", "{}");
    // A missing argument is refused with a message that names both the argument and the command,
    // compared in its JSON form.
    EXPECT_EQ(no_arg.json,
              nlohmann::json("invalid args `path` for command `theme_background_set_custom`: command "
                             "theme_background_set_custom missing required key path")
                  .dump());
}

TEST_F(BackgroundRows, ErrorLogRevealOpensTheLogFolder) {
    const auto reply = call("error_log_reveal");
    EXPECT_TRUE(reply.ok) << reply.json;
    // Asserted because the next line reads the first element.
    ASSERT_EQ(opener_.opened.size(), 1U);
    EXPECT_EQ(std::filesystem::path(opener_.opened[0]), home_.data_home() / app_.identifier() / "logs");
}

}  // namespace
