#pragma once
// The program's fixed description of itself, built once at start and never changed: identity, the one
// window, the local-file scope, build and bundle settings, plugin settings, the embedded page, the window
// icon, the package information and the permission tables.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "context/assets.h"
#include "context/icon.h"
#include "context/permissions.h"

namespace context {

// Settings of one window; the values not listed keep the framework's defaults.
struct WindowConfig {
    std::string label;
    std::string url;  // an application path served from the embedded files
    std::string title;
    std::uint32_t width = 800;
    std::uint32_t height = 600;
    std::uint32_t min_width = 0;
    std::uint32_t min_height = 0;
    bool visible = true;
    bool resizable = true;
    bool maximizable = true;
    bool minimizable = true;
    bool closable = true;
    bool focus = true;
    bool decorations = true;
    bool drag_drop_enabled = true;
    bool center = false;
    bool fullscreen = false;
    bool maximized = false;
    bool always_on_top = false;
    bool skip_taskbar = false;
    bool zoom_hotkeys_enabled = false;
    bool javascript_disabled = false;
    // Switches for an engine that takes command-line switches; the framework maps what applies to it.
    std::string additional_browser_args;
};

struct SecurityConfig {
    // No content security policy: the framework neither rewrites the HTML nor sends a policy header.
    bool content_security_policy = false;
    bool asset_protocol_enabled = true;
    // "$APPDATA" stands for the application data directory; see asset_scope.h for the check itself.
    std::vector<std::string> asset_scope;
};

struct DevServer {
    std::string scheme;
    std::string host;
    std::uint16_t port = 0;
    std::string path;
};

struct BuildConfig {
    DevServer dev_url;  // development builds only
    std::string frontend_dist;
};

struct Point {
    int x = 0;
    int y = 0;
};

struct BundleConfig {
    std::vector<std::string> icons;
    std::string minimum_system_version;
    std::uint32_t dmg_window_width = 0;
    std::uint32_t dmg_window_height = 0;
    Point dmg_app_position;
    Point dmg_applications_link_position;
};

struct SemVer {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    friend bool operator==(const SemVer&, const SemVer&) = default;
};

struct PackageInfo {
    std::string name;
    SemVer version;
    std::string authors;
    std::string description;
    std::string package_name;
};

struct AppContext {  // NOLINT(bugprone-exception-escape): json's move is noexcept; asserted below
    std::string product_name;
    std::string version;
    std::string identifier;
    std::vector<WindowConfig> windows;
    SecurityConfig security;
    BuildConfig build;
    BundleConfig bundle;
    // Plugin name -> settings; holds exactly "updater".
    nlohmann::ordered_json plugins;
    AssetTable assets;
    Icon default_icon;
    PackageInfo package;

    [[nodiscard]] const WindowConfig* window(std::string_view label) const;
};
static_assert(std::is_nothrow_move_constructible_v<AppContext>);

// "MAJOR.MINOR.PATCH" with decimal numbers; nothing for any other text.
[[nodiscard]] std::optional<SemVer> parse_semver(std::string_view text);

}  // namespace context
