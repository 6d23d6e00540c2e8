// The asset protocol's scope against a real folder tree with subfolders and symlinks.
#include "context/asset_scope.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "runtime/text/percent_encoding.h"
#include "support/temp_home.h"

namespace {

namespace fs = std::filesystem;

// The page's encoding: the whole absolute path as one component, slashes included.
std::string encode(const std::string& path) {
    // The slash in front stands outside the encoding: it is dropped before the rest is decoded, so
    // /tmp/a.png travels as /%2Ftmp%2Fa.png and comes back as an absolute path.
    return "/" + runtime::percent_encoding::encode_component(path);
}

// Each path goes through resolve_asset with the backgrounds folder as the scope. What counts is
// where the path ends up once dots and links are resolved: it has to be a regular file whose
// parent is that folder itself, and the answer is the resolved path.
TEST(AssetScope, ServesOnlyRegularFilesDirectlyInsideBackgrounds) {
    const fs::path root = test_support::make_temp_dir("asset-scope");
    const fs::path app_data = root / "data" / "com.example.app";
    const fs::path backgrounds = context::backgrounds_dir(app_data);
    test_support::write_file(backgrounds / "a.png", "png");
    test_support::write_file(backgrounds / "with space é.jpg", "jpg");
    test_support::write_file(backgrounds / "sub" / "b.png", "png");
    test_support::write_file(app_data / "lumenhaven.db", "db");
    // This file really exists, so the paths that climb or link to it are refused for lying outside
    // the scope and not because nothing is there.
    test_support::write_file(root / "outside.png", "png");
    // The first link leaves the folder, the second stays inside it, and the third opens the whole
    // tree under a name inside it. Just the second is served, and as its target a.png.
    fs::create_symlink(root / "outside.png", backgrounds / "link-out.png");
    fs::create_symlink(backgrounds / "a.png", backgrounds / "link-in.png");
    fs::create_symlink(root, backgrounds / "dir-link");

    using context::AssetDenial;
    struct Case {
        std::string url_path;
        std::optional<fs::path> served;  // nullopt: denied with `denial`
        // A denied case without a third value expects forbidden; not_found is spelled out where
        // the path stays in scope but names no file. For served cases the field is not read.
        AssetDenial denial = AssetDenial::forbidden;
    };
    const std::string b = backgrounds.string();
    const std::vector<Case> cases = {
        {encode(b + "/a.png"), backgrounds / "a.png"},
        {encode(b + "/with space é.jpg"), backgrounds / "with space é.jpg"},
        {encode(b + "/./a.png"), backgrounds / "a.png"},
        {encode(b + "/sub/../a.png"), backgrounds / "a.png"},
        {encode(b + "/link-in.png"), backgrounds / "a.png"},
        {encode(b + "/missing.png"), std::nullopt, AssetDenial::not_found},
        {encode(b + "/sub/b.png"), std::nullopt},
        {encode(b + "/sub"), std::nullopt},
        {encode(b), std::nullopt},
        {encode(b + "/"), std::nullopt},
        {encode(b + "/../lumenhaven.db"), std::nullopt},
        {encode(b + "/../../../outside.png"), std::nullopt},
        {encode(b + "/link-out.png"), std::nullopt},
        {encode(b + "/dir-link/outside.png"), std::nullopt},
        {encode((root / "outside.png").string()), std::nullopt},
        {encode("backgrounds/a.png"), std::nullopt},
        // Unencoded slashes give a relative path once the leading one is dropped.
        {b + "/a.png", std::nullopt},
        // Double encoding decodes once: a file literally named "..%2Fx" does not exist inside.
        {encode(b) + "%2F..%252F..%252Foutside.png", std::nullopt, AssetDenial::not_found},
        {encode(b + "/a.png") + "%00.txt", std::nullopt},
        {"", std::nullopt},
        {"/", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto result = context::resolve_asset(c.url_path, backgrounds);
        if (c.served) {
            ASSERT_TRUE(result) << c.url_path;
            // The expected path is made canonical too, because the temporary folder may itself be
            // reached through a link.
            EXPECT_EQ(*result, fs::canonical(*c.served)) << c.url_path;
        } else {
            ASSERT_FALSE(result) << c.url_path;
            EXPECT_EQ(result.error(), c.denial) << c.url_path;
        }
    }
    // remove_all deletes a symlink and not what it points to, so dir-link, which leads back to
    // root, causes no loop.
    fs::remove_all(root);
}

// Scope and request both go through the data link, while the file resolves to real/backgrounds.
// The scope folder therefore has to be resolved as well: compared with the unresolved
// data/backgrounds, the file would look like an outsider.
TEST(AssetScope, FolderReachedThroughASymlinkIsStillInScope) {
    const fs::path root = test_support::make_temp_dir("asset-scope-link");
    test_support::write_file(root / "real" / "backgrounds" / "a.png", "png");
    fs::create_symlink(root / "real", root / "data");
    const auto result = context::resolve_asset(encode((root / "data/backgrounds/a.png").string()),
                                               root / "data" / "backgrounds");
    ASSERT_TRUE(result);
    EXPECT_EQ(*result, fs::canonical(root / "real/backgrounds/a.png"));
    fs::remove_all(root);
}

}  // namespace
