#pragma once
// Automatic palettes: each game's colours taken once from its art and kept in the database.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

namespace db {
class Db;
}
namespace runtime {
class HttpClient;
class Runtime;
}  // namespace runtime

namespace lighting::palette {

// Everything referred to outlives the tasks that use it.
struct AutoPaletteDeps {
    db::Db& db;
    // The shared client that the art downloads go through.
    runtime::HttpClient& http;
    // Its blocking pool reads the art files and runs the extraction.
    runtime::Runtime& runtime;
};

// The game's palette as "#rrggbb" texts: the stored one when there is one (even empty; it is never
// recomputed), else extracted from the library cache's hero or header art, else from the store's hero or
// header URL, and then stored. None when no art could be had or decoded; nothing is stored then.
[[nodiscard]] boost::asio::awaitable<std::optional<std::vector<std::string>>> auto_palette(
    AutoPaletteDeps deps, std::uint32_t app_id);

// What the page's lighting_auto_palette answers: 1 to 3 colour texts, or none (null) when lighting is off,
// when there is no palette, or when it is empty. With lighting off nothing is read, fetched or written.
[[nodiscard]] boost::asio::awaitable<std::optional<std::vector<std::string>>> auto_palette_reply(
    AutoPaletteDeps deps, bool lighting_enabled, std::uint32_t app_id);

}  // namespace lighting::palette
