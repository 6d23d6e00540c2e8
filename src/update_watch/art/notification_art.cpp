/*
 * Finds an image for an app by trying sources in order, local ones before the network. A download
 * is kept under the app's id and reused by later calls without being fetched again. Each failure
 * falls through to the next source, ending with the built-in badge, so the result is empty only
 * without a cache folder or when the badge cannot be written.
 */
#include "update_watch/art/notification_art.h"

#include "platform/atomic_file.h"
#include "runtime/http/http_client.h"
#include "runtime/http/url.h"
#include "update_watch/art/badge.h"

namespace update_watch::art {

namespace {

bool is_file(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

// The whole content at `target`, or nothing there (a failed write or rename removes its temporary file).
bool save_whole(const std::filesystem::path& target, std::string_view bytes) {
    std::error_code error;
    std::filesystem::create_directories(target.parent_path(), error);
    // The error code decides, not the return value, which is also false when the folder already
    // exists.
    if (error) {
        return false;
    }
    return platform::write_file_atomically(target, bytes).has_value();
}

boost::asio::awaitable<std::optional<std::string>> download_header(const ArtDeps& deps,
                                                                   std::uint32_t app_id) {
    runtime::HttpRequest request(
        runtime::url::join(deps.media_base, "steam/apps/" + std::to_string(app_id) + "/header.jpg"));
    request.timeout = deps.download_limit;
    auto reply = co_await deps.http.send(std::move(request));
    // The status check keeps the body of an error reply, such as a 404 page, from being cached as
    // the app's picture.
    if (!reply || reply->status < 200 || reply->status > 299) {
        co_return std::nullopt;
    }
    co_return std::move(reply->body);
}

}  // namespace

std::filesystem::path art_folder(const std::filesystem::path& cache_dir) {
    return cache_dir / "notification-art";
}

std::optional<std::filesystem::path> badge(const std::filesystem::path& folder) {
    auto path = folder / std::string(kBadgeFileName);
    if (is_file(path)) {
        return path;
    }
    if (!save_whole(path, badge_png())) {
        return std::nullopt;
    }
    return path;
}

// `deps` is a reference used across the download's suspension, so the caller must keep it alive
// until the coroutine finishes.
boost::asio::awaitable<std::optional<std::filesystem::path>> notification_art(const ArtDeps& deps,
                                                                              std::uint32_t app_id) {
    if (!deps.cache_dir) {
        co_return std::nullopt;
    }
    const auto folder = art_folder(*deps.cache_dir);
    if (deps.library_header) {
        if (auto header = deps.library_header(app_id)) {
            co_return header;
        }
    }
    auto cached = folder / (std::to_string(app_id) + ".jpg");
    if (is_file(cached)) {
        co_return cached;
    }
    // A failed download or save leaves no mark, so the next call for this app tries the network
    // again.
    if (const auto body = co_await download_header(deps, app_id); body && save_whole(cached, *body)) {
        co_return cached;
    }
    co_return badge(folder);
}

}  // namespace update_watch::art
