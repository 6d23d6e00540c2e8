#pragma once
// What an application hands the framework: its identity, its windows, how to serve its page and local
// files, and which plugin commands its page may call. The framework reads it and never changes it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace framework {

struct Identity {
    std::string name;
    std::string version;
    // Reverse-domain identifier; also the folder name of the per-user data and config directories.
    std::string identifier;
};

struct WindowDefinition {
    std::string label = "main";
    // Path on the application scheme ("index.html"), or an absolute URL in development builds.
    std::string url = "index.html";
    std::string title;
    int width = 800;
    int height = 600;
    int min_width = 0;
    int min_height = 0;
    bool visible = true;
};

// A 32x32 (or other size) picture, RGBA with 8 bits per channel, rows top to bottom.
struct Icon {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
    // The icon's name in the desktop's icon theme, preferred over the pixels when the theme has it.
    std::string theme_name;
};

struct PageResponse {
    std::string content_type;
    std::string body;
};
// Answers a request path of the application scheme exactly as the URL carries it (still percent-encoded,
// query and fragment removed), or nothing when no file answers it.
using PageLookup = std::function<std::optional<PageResponse>(std::string_view encoded_path)>;

struct AssetAnswer {
    enum class Status { ok, forbidden, not_found };
    Status status = Status::not_found;
    std::filesystem::path file;  // set when ok
    std::string content_type;    // set when ok
};
// Decides a request path of the asset scheme (still percent-encoded); the scope check lives here.
using AssetResolver = std::function<AssetAnswer(std::string_view encoded_path)>;

// The permission table of plugin commands as the application defines it. Keys look like
// "plugin:window|set_fullscreen"; the texts are the ones the page receives when a call is refused.
struct Permissions {
    std::function<bool(std::string_view key)> granted;
    std::function<std::string(std::string_view key)> not_allowed_text;
    std::function<std::string(std::string_view key)> not_supported_text;
    // The opener's URL scope: whether open_url may hand this URL to the system.
    std::function<bool(std::string_view url)> opener_url_allowed;
};

struct Context {
    Identity identity;
    std::vector<WindowDefinition> windows;
    PageLookup pages;
    AssetResolver assets;
    Permissions permissions;
    std::optional<Icon> icon;
    // Extra page origins allowed to call (a development server); empty in release builds.
    std::vector<std::string> extra_origins;
    // The application's own scripts for the page of the window "main": each runs as every document is
    // created, after the framework's, before any script of the page.
    std::vector<std::string> page_scripts;
};

// The application scheme's origin: pages of the app are served from here.
inline constexpr std::string_view kAppScheme = "lumenhaven";
inline constexpr std::string_view kAppOrigin = "lumenhaven://localhost";
inline constexpr std::string_view kAssetScheme = "asset";
// The one window whose page may call commands.
inline constexpr std::string_view kMainLabel = "main";

}  // namespace framework
