/*
 * Runs the background commands and the log reveal directly against a temporary app folder and a
 * real database, with the folder resolver and the folder opener passed in as functions. Each test
 * checks three traces of a command: its result, the stored theme_background value together with
 * the files in the background folder, and the records added to the error log. The log belongs to
 * the whole process, so the fixture counts its records before each test and looks only at later
 * ones. Images are stored as copies under new names, and the setting ties the current copy to the
 * theme.
 */
#include "backgrounds/backgrounds.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <regex>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "db/db.h"
#include "error_log/error_log.h"
#include "settings/store.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test_support::read_file;
using test_support::write_file;

// The process's error log, set once for this test binary; tests compare what was appended.
const fs::path& error_log_dir() {
    // A function-local static is initialised once, so error_log::init runs a single time however
    // many tests ask for the folder. The first request comes from SetUp, which puts the log in
    // place before a command can record anything.
    static const fs::path dir = [] {
        auto made = test_support::make_temp_dir("backgrounds-error-log");
        error_log::init({.app_data_dir = made,
                         .client_id = "test",
                         .app_version = "0.6.0",
                         .os = "linux",
                         .uploader = {}});
        return made;
    }();
    return dir;
}

std::vector<std::pair<std::string, std::string>> recorded_lines() {
    std::vector<std::pair<std::string, std::string>> records;
    // The text and the pattern below are named locals because the regex iterator refers to both
    // while it runs; temporaries would be gone by then.
    const std::string text = read_file(error_log_dir() / "logs" / "error.log");
    // Matches only when module directly follows error_code in the record, so a change in the order
    // of the log's fields would make the tests see no records.
    const std::regex line(R"re("error_code":"([^"]*)","module":"([^"]*)")re");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), line); it != std::sregex_iterator(); ++it) {
        records.emplace_back((*it)[1], (*it)[2]);
    }
    return records;
}

class BackgroundCommands : public ::testing::Test {
  protected:
    void SetUp() override {
        // Taken before the test does anything, so that lines left by earlier tests in the same
        // process are not counted as its own.
        records_before_ = recorded_lines().size();
        root_ = test_support::make_temp_dir("backgrounds");
        // The space in the name makes the tests also cover paths that contain one.
        app_dir_ = root_ / "app data";
        auto opened = db::open(app_dir_);
        ASSERT_TRUE(opened.has_value()) << opened.error().message();
        db_ = std::move(*opened);
        // Captures the fixture and reads app_dir_ at the time of the call, so it must not outlive
        // the test.
        resolve_ = [this]() -> std::expected<fs::path, std::string> { return app_dir_; };
    }
    void TearDown() override { fs::remove_all(root_); }

    // Records appended by this test, as (code, module).
    std::vector<std::pair<std::string, std::string>> records() const {
        auto all = recorded_lines();
        // Skips the lines that were there at SetUp: with 3 older records the copy starts at index
        // 3.
        return {all.begin() + static_cast<std::ptrdiff_t>(records_before_), all.end()};
    }
    std::string stored_background() {
        auto value = settings::get(*db_, "theme_background");
        EXPECT_TRUE(value.has_value());
        return value && *value ? **value : "<none>";
    }
    // Makes an image of an exact size outside the app folder, so the source never counts among the
    // stored copies. The name in the content makes different images differ.
    fs::path chosen(const std::string& name, std::uintmax_t size) {
        const auto path = root_ / "chosen" / name;
        write_file(path, "image:" + name);
        // A size below the length of the marker cuts it short: "image:anim.gif" has 14 bytes and
        // becomes 10.
        fs::resize_file(path, size);  // sparse beyond the marker
        return path;
    }
    std::vector<fs::path> background_files() const {
        std::vector<fs::path> files;
        std::error_code ignored;
        // With the error code argument a folder that does not exist gives an empty list; the
        // overload without it would throw.
        for (const auto& entry : fs::directory_iterator(backgrounds::background_folder(app_dir_), ignored)) {
            files.push_back(entry.path());
        }
        return files;
    }

    fs::path root_, app_dir_;
    std::shared_ptr<db::Db> db_;
    backgrounds::AppDataDirResolver resolve_;
    std::size_t records_before_ = 0;
};

TEST_F(BackgroundCommands, UpperCaseJpgIsCopiedUnderANewUuidAndPathReplies) {
    const auto source = chosen("Holiday.JPG", 3'000'000);
    // Sets the mode to 0640 explicitly, so that the comparison of permissions below has a known
    // source to match.
    fs::permissions(source, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE(backgrounds::theme_background_set_custom(resolve_, *db_, source.string()).has_value());

    const std::string value = stored_background();
    // The fixed 4 and the group that starts with 8, 9, a or b are the version and variant marks of
    // a random UUID. The extension is stored in lower case although the source ends in .JPG.
    EXPECT_TRUE(
        std::regex_match(value, std::regex("custom:[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-"
                                           "[0-9a-f]{12}\\.jpg")))
        << value;
    // "custom:" has 7 characters, so substr(7) leaves the bare file name.
    const auto copy = backgrounds::background_folder(app_dir_) / value.substr(7);
    EXPECT_EQ(read_file(copy), read_file(source));
    EXPECT_EQ(fs::status(copy).permissions(), fs::status(source).permissions());

    const auto path = backgrounds::theme_background_path(resolve_, *db_);
    ASSERT_TRUE(path.has_value());
    EXPECT_EQ(*path, std::optional<std::string>(copy.string()));
    EXPECT_TRUE(fs::path(**path).is_absolute());
    EXPECT_TRUE(records().empty());
}

TEST_F(BackgroundCommands, RefusedImagesAreRecordedUnderTheBackgroundStore) {
    struct Case {
        std::string name;
        std::uintmax_t size;
        bool create;
        std::string rejection;  // empty: accepted
    };
    // The limit is inclusive: 52'428'800 is 50 * 1024 * 1024 and passes, one byte more is refused.
    // The missing file has an accepted extension, so its failure comes from reading it and not
    // from its name.
    const std::vector<Case> cases = {
        {"exact.png", 52'428'800, true, ""},
        {"over.png", 52'428'801, true, "background_too_large"},
        {"spaced. png ", 10, true, ""},
        {"anim.gif", 10, true, "background_unsupported_format"},
        {"no_extension", 10, true, "background_unsupported_format"},
        {".png", 10, true, "background_unsupported_format"},
        {"missing.png", 0, false, "background_io_error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Counted anew in each round because refusals add up over the loop; exactly one more
        // record is expected for each.
        const std::size_t before = records().size();
        const auto path = c.create ? chosen(c.name, c.size) : root_ / "chosen" / c.name;
        const auto result = backgrounds::theme_background_set_custom(resolve_, *db_, path.string());
        if (c.rejection.empty()) {
            EXPECT_TRUE(result.has_value());
            EXPECT_EQ(records().size(), before);
        } else {
            ASSERT_FALSE(result.has_value());
            EXPECT_EQ(result.error(), c.rejection);
            const auto added = records();
            ASSERT_EQ(added.size(), before + 1);
            EXPECT_EQ(added.back(), std::make_pair(c.rejection, std::string("background_store")));
        }
    }
    // Each accepted image replaced the one before: only the last one is left.
    EXPECT_EQ(background_files().size(), 1u);
}

TEST_F(BackgroundCommands, FifoNamedPngIsRefusedWithoutHanging) {
    const auto fifo = root_ / "x.png";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so the command runs on
    // its own thread and the test can stop waiting after ten seconds.
    auto call = std::async(std::launch::async, [&] {
        return backgrounds::theme_background_set_custom(resolve_, *db_, fifo.string());
    });
    if (call.wait_for(10s) != std::future_status::ready) {
        // Release a reader stuck on the FIFO before failing, so the test ends.
        const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::close(fd);
        }
        FAIL() << "a FIFO blocked the command";
    }
    const auto result = call.get();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "background_io_error");
    // The refusal came before anything was written to the setting.
    EXPECT_EQ(stored_background(), "<none>");
}

TEST_F(BackgroundCommands, PreviousImageSurvivesARefusedOneAndGoesOnlyAfterANewOneIsStored) {
    ASSERT_TRUE(backgrounds::theme_background_set_custom(resolve_, *db_, chosen("first.png", 100).string()));
    const std::string first_value = stored_background();
    const auto first_copy = backgrounds::background_folder(app_dir_) / first_value.substr(7);
    ASSERT_TRUE(fs::exists(first_copy));

    // One image is a byte over the size limit and the other has an unsupported extension, so both
    // ways to be refused are tried against the same stored image.
    for (const auto& refused : {chosen("huge.webp", 52'428'801), chosen("doc.pdf", 10)}) {
        EXPECT_FALSE(backgrounds::theme_background_set_custom(resolve_, *db_, refused.string()).has_value());
        EXPECT_EQ(stored_background(), first_value);
        EXPECT_TRUE(fs::exists(first_copy));
    }

    ASSERT_TRUE(
        backgrounds::theme_background_set_custom(resolve_, *db_, chosen("second.jpeg", 100).string()));
    // The new copy has a name of its own, so the old file could stay untouched until the setting
    // pointed to the new one.
    EXPECT_NE(stored_background(), first_value);
    EXPECT_FALSE(fs::exists(first_copy));
    EXPECT_EQ(background_files().size(), 1u);
}

TEST_F(BackgroundCommands, ClearAndPathTolerateDefaultAndMissingFiles) {
    // Default: nothing to delete, "default" is stored again, no path.
    ASSERT_TRUE(backgrounds::theme_background_clear(resolve_, *db_).has_value());
    EXPECT_EQ(stored_background(), "default");
    EXPECT_EQ(backgrounds::theme_background_path(resolve_, *db_).value(), std::nullopt);

    // A custom image: clear deletes it.
    ASSERT_TRUE(backgrounds::theme_background_set_custom(resolve_, *db_, chosen("a.png", 10).string()));
    // The path is worked out before the clear, because afterwards the setting no longer names the
    // file.
    const auto copy = backgrounds::background_folder(app_dir_) / stored_background().substr(7);
    ASSERT_TRUE(backgrounds::theme_background_clear(resolve_, *db_).has_value());
    EXPECT_FALSE(fs::exists(copy));
    EXPECT_EQ(stored_background(), "default");

    // A custom image deleted by hand: path replies null, clear still succeeds.
    ASSERT_TRUE(backgrounds::theme_background_set_custom(resolve_, *db_, chosen("b.png", 10).string()));
    fs::remove(backgrounds::background_folder(app_dir_) / stored_background().substr(7));
    // value() shows that the call succeeded; the nullopt inside it is the answer that there is no
    // image to show.
    EXPECT_EQ(backgrounds::theme_background_path(resolve_, *db_).value(), std::nullopt);
    EXPECT_TRUE(backgrounds::theme_background_clear(resolve_, *db_).has_value());
    EXPECT_EQ(stored_background(), "default");
    // Neither the default nor a file that has gone missing counts as an error, so nothing was
    // logged in the whole test.
    EXPECT_TRUE(records().empty());
}

TEST_F(BackgroundCommands, CommonStartFailures) {
    // Stands for a system where the app folder cannot be found. Its text is appended to the error
    // code in the result.
    const backgrounds::AppDataDirResolver no_dir = []() -> std::expected<fs::path, std::string> {
        return std::unexpected(std::string("no home directory"));
    };
    EXPECT_EQ(backgrounds::theme_background_clear(no_dir, *db_).error(),
              "app_data_dir_error: no home directory");
    EXPECT_EQ(backgrounds::theme_background_path(no_dir, *db_).error(),
              "app_data_dir_error: no home directory");
    // The opener passed here would succeed, so the error can only come from the resolver.
    EXPECT_EQ(backgrounds::error_log_reveal(
                  no_dir, [](const fs::path&) { return std::expected<void, std::string>(); })
                  .error(),
              "app_data_dir_error: no home directory");

    // A failure under the database lock poisons it: loading the settings then fails.
    try {
        (void)db_->with(
            [](db::Connection&) -> std::expected<void, db::DbError> { throw std::runtime_error("x"); });
    } catch (const std::runtime_error&) {
    }
    // The exception has been caught, but the database stays poisoned. The checks below depend on
    // that, so the test stops here if it is not so.
    ASSERT_TRUE(db_->poisoned());
    // The image itself would be accepted, which leaves the database as the only cause of the
    // failure.
    EXPECT_EQ(backgrounds::theme_background_set_custom(resolve_, *db_, chosen("c.png", 10).string()).error(),
              "db_error");
    EXPECT_TRUE(background_files().empty()) << "nothing is copied before the settings are loaded";

    using Record = std::pair<std::string, std::string>;
    // The records are in the order of the calls. They hold the bare code without the resolver's
    // text, and the failed settings load is filed under settings_store, not under
    // background_store.
    EXPECT_EQ(records(), (std::vector<Record>{{"app_data_dir_error", "app"},
                                              {"app_data_dir_error", "app"},
                                              {"app_data_dir_error", "app"},
                                              {"db_error", "settings_store"}}));
}

TEST_F(BackgroundCommands, ErrorLogRevealCreatesTheFolderAndOpensIt) {
    std::vector<fs::path> opened;
    // Notes each folder it is given and reports success, so the size of the list tells how often
    // the opener was called.
    const backgrounds::FolderOpener recording =
        [&](const fs::path& folder) -> std::expected<void, std::string> {
        opened.push_back(folder);
        return {};
    };
    ASSERT_TRUE(backgrounds::error_log_reveal(resolve_, recording).has_value());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], app_dir_ / "logs");
    EXPECT_TRUE(opened[0].is_absolute());
    EXPECT_TRUE(fs::is_directory(app_dir_ / "logs"));

    const backgrounds::FolderOpener failing = [&](const fs::path&) -> std::expected<void, std::string> {
        return std::unexpected(std::string("xdg-open exited with status 4"));
    };
    // The caller gets the fixed code and not the opener's own message.
    EXPECT_EQ(backgrounds::error_log_reveal(resolve_, failing).error(), "error_log_reveal_error");

    // "logs" cannot be made when a file has its name: the opener is not called.
    fs::remove_all(app_dir_ / "logs");
    // The folder made by the first reveal had to be removed first, since a file cannot take its
    // name. The log that the test reads lies in another directory and is not affected.
    write_file(app_dir_ / "logs", "not a folder");
    EXPECT_EQ(backgrounds::error_log_reveal(resolve_, recording).error(), "error_log_reveal_error");
    // Still the one entry from the first reveal.
    EXPECT_EQ(opened.size(), 1u);

    // The exit's stop gave up the opener's wait: the open fails, and nothing is recorded for it.
    fs::remove(app_dir_ / "logs");
    // The file named "logs" is gone again, so the folder can be made and this case gets as far as
    // the opener.
    std::stop_source exiting;
    const backgrounds::FolderOpener given_up = [&](const fs::path&) -> std::expected<void, std::string> {
        // The stop is requested inside the opener, so the token is still clear when the command
        // starts and set by the time the error comes back.
        exiting.request_stop();
        return std::unexpected(std::string("the wait for the opener was given up"));
    };
    EXPECT_EQ(backgrounds::error_log_reveal(resolve_, given_up, exiting.get_token()).error(),
              "error_log_reveal_error");

    using Record = std::pair<std::string, std::string>;
    // Three reveals failed after the first but only two records exist: the failing opener and the
    // blocked folder. The given-up wait returned the same error code without being logged.
    EXPECT_EQ(records(), (std::vector<Record>{{"error_log_reveal_error", "error_log"},
                                              {"error_log_reveal_error", "error_log"}}));
}

}  // namespace
