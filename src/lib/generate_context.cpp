/*
 * Fills the application context from constants and from the page's file table that the caller
 * passes in. Two helpers build the nested parts, the main window and the updater plugin's
 * settings, and generate_context sets the other fields and returns the finished context by value.
 */
#include "lib/generate_context.h"

#include "context/identity.h"
#include "context/updater_key.h"
#include "runtime/http/endpoints.h"

namespace lib {

namespace {

context::WindowConfig main_window() {
    context::WindowConfig w;
    w.label = "main";
    w.url = "index.html";
    w.title = std::string(context::kProductName);
    w.width = 1200;
    w.height = 800;
    w.min_width = 900;
    w.min_height = 600;
    w.visible = false;  // setup shows it unless started with "--background"
    // The two literals join into one string; the blank at the end of the first keeps the two
    // switches apart.
    w.additional_browser_args =
        "--disable-features=msWebOOUI,msPdfOOUI,msSmartScreenProtection "
        "--autoplay-policy=no-user-gesture-required";
    return w;
}

nlohmann::ordered_json plugin_settings() {
    // The release endpoint, never an environment override: updates must come from the product's own server.
    std::string endpoint(runtime::default_base(runtime::Endpoint::product_api));
    // Appended as it stands: no slash is added or removed between the base address and the path.
    endpoint += context::kUpdaterManifestPath;
    nlohmann::ordered_json updater;
    updater["active"] = true;
    // The explicit array call makes a list of one element; assigning the string itself would make
    // the value a plain string.
    updater["endpoints"] = nlohmann::ordered_json::array({endpoint});
    updater["pubkey"] = context::kUpdaterPubkey;
    nlohmann::ordered_json plugins;
    plugins["updater"] = std::move(updater);
    return plugins;
}

}  // namespace

context::AppContext generate_context(std::span<const context::EmbeddedFile> page_files) {
    context::AppContext ctx;
    ctx.product_name = context::kProductName;
    ctx.version = context::kVersion;
    ctx.identifier = context::kIdentifier;

    ctx.windows.push_back(main_window());
    ctx.security.asset_scope = {"$APPDATA/backgrounds/*"};

    ctx.build.dev_url = context::DevServer{"http", "127.0.0.1", 1420, "/"};
    ctx.build.frontend_dist = "../dist";
    ctx.bundle.icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                        "icons/icon.ico"};
    ctx.bundle.minimum_system_version = "10.13";
    ctx.bundle.dmg_window_width = 660;
    ctx.bundle.dmg_window_height = 400;
    // Both icons sit at height 170 in the window that is 660 wide. The app is 180 from the left
    // edge and the link 660 - 480 = 180 from the right, so a new width needs new positions to stay
    // symmetric.
    ctx.bundle.dmg_app_position = {180, 170};
    ctx.bundle.dmg_applications_link_position = {480, 170};

    ctx.plugins = plugin_settings();

    ctx.assets = context::AssetTable(page_files);
    ctx.package.name = context::kProductName;
    // A constant that always parses.
    ctx.package.version = context::parse_semver(context::kVersion).value_or(context::SemVer{});
    ctx.package.authors = context::kAuthors;
    ctx.package.description = context::kDescription;
    ctx.package.package_name = context::kPackageName;

    ctx.default_icon = context::default_icon();
    return ctx;
}

}  // namespace lib
