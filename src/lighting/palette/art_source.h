#pragma once
// Where a game's art bytes come from: the Steam client's library cache, else the store's art URLs.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

namespace runtime {
class HttpClient;
}

namespace lighting::palette {

// Art files in the library cache, in the order they are tried.
inline constexpr const char* kHeroArtName = "library_hero.jpg";
inline constexpr const char* kHeaderArtName = "library_header.jpg";

// A larger download is a failed read (the next URL is tried): real store art is a few MiB at most.
inline constexpr std::size_t kMaxArtDownloadBytes = std::size_t{32} * 1024 * 1024;
inline constexpr std::chrono::seconds kArtDownloadTimeout{10};

// The whole file of the first art name found in the app's library cache that can be read; what is not a
// regular file (a FIFO, a device) cannot, found without waiting on it. Blocking: runs on the blocking pool.
[[nodiscard]] std::optional<std::string> read_library_art(std::uint32_t app_id);

// The body of a GET of `url` through the shared client: none on a transport failure, a status outside
// 200-299, the time limit, or a body over kMaxArtDownloadBytes.
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> download_art(runtime::HttpClient& http,
                                                                              std::string url);

}  // namespace lighting::palette
