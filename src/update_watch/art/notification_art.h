#pragma once
// The image of a Steam update notification: the client's own header art, a cached download, a fresh
// download from the CDN, or the built-in badge, whichever works first.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace runtime {
class HttpClient;
}

namespace update_watch::art {

inline constexpr std::string_view kBadgeFileName = "update-badge.png";

struct ArtDeps {
    runtime::HttpClient& http;
    // The Steam media host's base address (header images under "steam/apps/<id>/header.jpg").
    std::string media_base;
    // The program's cache folder; none gives no image at all.
    std::optional<std::filesystem::path> cache_dir;
    // The Steam client's library-cache header of an app, when it has one.
    std::function<std::optional<std::filesystem::path>(std::uint32_t app_id)> library_header;
    std::chrono::milliseconds download_limit{10'000};
};

// <cache dir>/notification-art.
[[nodiscard]] std::filesystem::path art_folder(const std::filesystem::path& cache_dir);

// The image path for `app_id`, or none. Downloads and the badge are written whole (a temporary file renamed
// into place) or not at all, so a cut download is never taken for a picture later.
[[nodiscard]] boost::asio::awaitable<std::optional<std::filesystem::path>> notification_art(
    const ArtDeps& deps, std::uint32_t app_id);

// <folder>/update-badge.png, written from the built-in image when it is not there yet; none when it cannot
// be written.
[[nodiscard]] std::optional<std::filesystem::path> badge(const std::filesystem::path& folder);

}  // namespace update_watch::art
