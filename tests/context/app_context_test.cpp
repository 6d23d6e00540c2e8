// The generated application context: the values the framework and the shell read from it.
#include <gtest/gtest.h>

#include "lib/generate_context.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/version.h"
#include "runtime/text/base64.h"

namespace test_fixture {
// Builds the application context with lib::generate_context and compares its values with fixed
// expectations, so a changed setting shows up here. The identity test passes the fixture's page
// files because it also looks into the asset table; the other context tests pass an empty span,
// since the values they read are filled in without pages. Each test builds its own context and
// shares no state with the next. The last test covers the version parser on its own.
std::span<const context::EmbeddedFile> page_files();
}

namespace {

TEST(AppContext, IdentityWindowAndScope) {
    const auto ctx = lib::generate_context(test_fixture::page_files());
    EXPECT_EQ(ctx.product_name, "Lumenhaven");
    EXPECT_EQ(ctx.version, runtime::kVersion);
    EXPECT_NE(ctx.identifier.find('.'), std::string::npos) << "a reverse-domain identifier";
    ASSERT_EQ(ctx.windows.size(), 1U);
    const auto* main = ctx.window("main");
    // The pointer is dereferenced from here on, so a missing window has to end the test at once.
    // An unknown label gives null, not a default window.
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(ctx.window("other"), nullptr);
    EXPECT_EQ(main->url, "index.html");
    EXPECT_EQ(main->title, "Lumenhaven");
    // std::tie compares the four sizes at once, in the order width, height, minimum width, minimum
    // height.
    EXPECT_EQ(std::tie(main->width, main->height, main->min_width, main->min_height),
              std::make_tuple(1200U, 800U, 900U, 600U));
    EXPECT_FALSE(main->visible);
    EXPECT_FALSE(main->maximized);
    EXPECT_FALSE(main->fullscreen);
    EXPECT_FALSE(main->center);
    EXPECT_TRUE(main->resizable);
    EXPECT_NE(main->additional_browser_args.find("--autoplay-policy=no-user-gesture-required"),
              std::string::npos);
    EXPECT_FALSE(ctx.security.content_security_policy);
    EXPECT_TRUE(ctx.security.asset_protocol_enabled);
    EXPECT_EQ(ctx.security.asset_scope, std::vector<std::string>{"$APPDATA/backgrounds/*"});
    EXPECT_EQ(ctx.build.dev_url.port, 1420);
    EXPECT_EQ(ctx.build.dev_url.host, "127.0.0.1");
    EXPECT_EQ(ctx.assets.files().size(), test_fixture::page_files().size());
    EXPECT_TRUE(ctx.assets.get("/index.html"));
}

TEST(AppContext, PackageInformation) {
    const auto ctx = lib::generate_context({});
    EXPECT_EQ(ctx.package.name, "Lumenhaven");
    EXPECT_EQ(ctx.package.version, (context::SemVer{0, 6, 0}));
    EXPECT_EQ(ctx.package.description, "Steam companion for groups of friends");
    EXPECT_EQ(ctx.package.package_name, "lumenhaven");
    EXPECT_FALSE(ctx.package.authors.empty());
}

TEST(AppContext, UpdaterSettingsHoldOneEndpointAndAMinisignKey) {
    const auto ctx = lib::generate_context({});
    ASSERT_EQ(ctx.plugins.size(), 1U);
    const auto& updater = ctx.plugins.at("updater");
    EXPECT_EQ(updater.at("active"), true);
    ASSERT_EQ(updater.at("endpoints").size(), 1U);
    const std::string endpoint = updater.at("endpoints")[0];
    EXPECT_EQ(endpoint, std::string(runtime::default_base(runtime::Endpoint::product_api)) +
                            "/lumenhaven/updates/latest.json");
    EXPECT_TRUE(endpoint.starts_with("https://"));

    const std::string pubkey = updater.at("pubkey");
    // 152 base64 characters hold between 112 and 114 bytes, depending on the padding.
    EXPECT_EQ(pubkey.size(), 152U);
    const auto decoded_file = runtime::decode_base64(pubkey);
    ASSERT_TRUE(decoded_file) << pubkey;
    const std::string& file = *decoded_file;
    ASSERT_TRUE(file.starts_with("untrusted comment: minisign public key ")) << file;
    const auto newline = file.find('\n');
    ASSERT_NE(newline, std::string::npos);
    // The key is the second line without its closing newline: the text starts after the first
    // newline, and the length leaves out the newline + 1 bytes before it and one byte at the end.
    // In a 113-byte file whose newline is at index 55, that is 113 - 55 - 2 = 56 characters, which
    // decode to the 42 bytes checked below.
    const auto decoded_key = runtime::decode_base64(file.substr(newline + 1, file.size() - newline - 2));
    ASSERT_TRUE(decoded_key) << file;
    const std::string& key = *decoded_key;
    ASSERT_EQ(key.size(), 42U) << "\"Ed\", an 8-byte key id and a 32-byte Ed25519 key";
    EXPECT_EQ(key.substr(0, 2), "Ed");
}

TEST(AppContext, DefaultIconIs32By32Rgba) {
    const auto icon = lib::generate_context({}).default_icon;
    EXPECT_EQ(icon.width, 32U);
    EXPECT_EQ(icon.height, 32U);
    // 32 rows of 32 pixels at 4 bytes each make 4096; the indexes below rely on that size, hence
    // the ASSERT.
    ASSERT_EQ(icon.rgba.size(), 4096U);
    // Transparent corners, an opaque middle, and more than one colour.
    EXPECT_EQ(icon.rgba[3], 0);
    // Row 16, column 16 starts at byte (16 * 32 + 16) * 4 = 2112, and its alpha is three bytes
    // further on, at 2115.
    EXPECT_EQ(icon.rgba[(16 * 32 + 16) * 4 + 3], 255);
    EXPECT_NE(icon.rgba[(16 * 32 + 16) * 4], icon.rgba[(2 * 32 + 16) * 4]);
}

TEST(SemVer, ParsesOnlyThreeDecimalNumbers) {
    EXPECT_EQ(context::parse_semver("0.6.0"), (context::SemVer{0, 6, 0}));
    EXPECT_EQ(context::parse_semver("10.20.30"), (context::SemVer{10, 20, 30}));
    // One way of being wrong per entry: nothing at all, too few or too many parts, a letter, a
    // prefix, an empty part, a trailing space and a sign.
    for (const auto* bad : {"", "0.6", "0.6.0.1", "0.6.x", "v0.6.0", "0..6", "0.6.0 ", "-1.0.0"}) {
        EXPECT_FALSE(context::parse_semver(bad)) << bad;
    }
}

}  // namespace
