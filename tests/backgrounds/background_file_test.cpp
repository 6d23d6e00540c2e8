/*
 * Checks, with two tables, how a stored setting value is turned into a background file name and
 * how the extension of a chosen path is found and then accepted. The two readings differ in
 * strictness: a stored value must match exactly, while a chosen path may carry upper case and
 * surrounding spaces. The tests create no files, so the paths in the tables need not exist. A new
 * accepted format or spelling needs rows in both tables.
 */
#include "backgrounds/background_file.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using backgrounds::BackgroundError;

// There are three outcomes: a file name, no custom background, and an error for a value that has
// the prefix but not a valid name behind it.
TEST(CustomBackgroundFile, SettingValueTable) {
    struct Case {
        std::string value;
        std::optional<std::string> file;  // nullopt with malformed == false: no custom background
        bool malformed = false;
    };
    // Without the exact prefix "custom:" a value is simply not a custom background. With it, the
    // rest must be a UUID in one of the accepted spellings, then a dot and a known extension; the
    // file name is returned as written, so upper-case hex digits, braces and "urn:uuid:" are kept.
    const std::vector<Case> cases = {
        {"default", std::nullopt},
        {"", std::nullopt},
        {"Custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png", std::nullopt},  // prefix is case-sensitive
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png", "2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png"},
        {"custom:2F1E7A4C-9B3D-4C8E-A1F0-6D5B4C3A2E10.jpeg", "2F1E7A4C-9B3D-4C8E-A1F0-6D5B4C3A2E10.jpeg"},
        {"custom:2f1e7a4c9b3d4c8ea1f06d5b4c3a2e10.jpg", "2f1e7a4c9b3d4c8ea1f06d5b4c3a2e10.jpg"},
        {"custom:{2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10}.webp", "{2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10}.webp"},
        {"custom:urn:uuid:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png",
         "urn:uuid:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png"},
        // The extension must be exact and lower case, even though a chosen file may say .PNG.
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.PNG", std::nullopt, true},
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.gif", std::nullopt, true},
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10", std::nullopt, true},
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.", std::nullopt, true},
        // Split at the first dot: "png.png" is not an accepted extension.
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png.png", std::nullopt, true},
        {"custom:.png", std::nullopt, true},
        {"custom:", std::nullopt, true},
        {"custom:../../etc/passwd.png", std::nullopt, true},
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e1g.png", std::nullopt, true},   // not hex
        {"custom:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e1.png", std::nullopt, true},    // one digit short
        {"custom:2f1e7a4c9b3d-4c8e-a1f0-6d5b4c3a2e10-.png", std::nullopt, true},   // hyphens misplaced
        {"custom:{2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png", std::nullopt, true},  // unclosed brace
        {"custom:{2f1e7a4c9b3d4c8ea1f06d5b4c3a2e10}.png", std::nullopt, true},     // braces need hyphens
        {"custom:URN:UUID:2f1e7a4c-9b3d-4c8e-a1f0-6d5b4c3a2e10.png", std::nullopt, true},
    };
    for (const auto& c : cases) {
        const auto result = backgrounds::custom_background_file(c.value);
        if (c.malformed) {
            // Asserted because error() may only be read when there is no value.
            ASSERT_FALSE(result.has_value()) << c.value;
            EXPECT_EQ(result.error().kind, BackgroundError::Kind::malformed_value) << c.value;
            // The detail is the whole setting value, prefix included, not just the part that
            // failed.
            EXPECT_EQ(result.error().detail, c.value);
            EXPECT_EQ(backgrounds::error_code(result.error()), "background_malformed_value");
        } else {
            ASSERT_TRUE(result.has_value()) << c.value;
            // The result itself holds an optional, so this one comparison covers both a file name
            // and the successful answer that there is none.
            EXPECT_EQ(*result, c.file) << c.value;
        }
    }
}

TEST(CustomBackgroundFile, ChosenPathExtensionTable) {
    struct Case {
        std::string path;
        std::optional<std::string> found;     // as taken from the path
        std::optional<std::string> accepted;  // after normalising
    };
    // The found text is kept raw and only the accepted form is trimmed and lower-cased. For
    // "image. png " the first is " png " and the second "png", while the inner space in "p ng"
    // survives trimming and the extension is refused. A path that is not UTF-8 yields an empty
    // extension rather than none.
    const std::vector<Case> cases = {
        {"/home/a/Pictures/holiday.JPG", "JPG", "jpg"},
        {"/home/a/image. png ", " png ", "png"},
        {"/home/a/image.\xE2\x80\x83jpeg\xC2\xA0", "\xE2\x80\x83jpeg\xC2\xA0", "jpeg"},  // Unicode spaces
        {"/home/a/image.WebP", "WebP", "webp"},
        {"/home/a/archive.tar.png", "png", "png"},
        {"/home/a/picture..png", "png", "png"},
        {"/home/a/anim.gif", "gif", std::nullopt},
        {"/home/a/no_extension", std::nullopt, std::nullopt},
        {"/home/a/.png", std::nullopt, std::nullopt},  // a hidden file's only dot is not an extension
        {"/home/a/trailing.", "", std::nullopt},
        {"/home/some.folder/plain", std::nullopt, std::nullopt},  // a dot in a folder does not count
        {"/home/a/photo.png/", "png", "png"},
        {"/home/a/\xFF\xFE.png", "", std::nullopt},  // not UTF-8
        {"/home/a/..", std::nullopt, std::nullopt},
        {"/home/a/x.p ng", "p ng", std::nullopt},
        {"relative.jpeg", "jpeg", "jpeg"},
    };
    for (const auto& c : cases) {
        const auto found = backgrounds::chosen_extension(c.path);
        EXPECT_EQ(found, c.found) << c.path;
        // A path without an extension is passed on as an empty string, so it is refused in the
        // same way as one that ends in a dot.
        EXPECT_EQ(backgrounds::accepted_extension(found.value_or("")), c.accepted) << c.path;
    }
}

}  // namespace
