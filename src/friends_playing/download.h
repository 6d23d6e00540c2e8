#pragma once
// The download column of the friends-playing report: how much there is to download for a game and how long
// it takes. The crowd's estimate comes first; when the crowd knows no size, or its lookup failed, the size
// stated in the store's minimum system requirements for this platform stands in, cached for 30 days per app
// (answers without a size included).

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json_fwd.hpp>

#include "crowdsource/estimate.h"
#include "db/db.h"
#include "steam_api/web.h"

namespace friends_playing {

enum class SizeSource { crowd, requirement };

struct DownloadReady {
    std::uint64_t size_bytes = 0;
    SizeSource size_source = SizeSource::crowd;
    std::uint64_t estimate_seconds = 0;
    bool operator==(const DownloadReady&) const = default;
};
struct DownloadNeedsSpeedTest {
    std::uint64_t size_bytes = 0;
    SizeSource size_source = SizeSource::crowd;
    bool operator==(const DownloadNeedsSpeedTest&) const = default;
};
struct DownloadSizeUnknown {
    bool operator==(const DownloadSizeUnknown&) const = default;
};

using PlayingDownload = std::variant<DownloadReady, DownloadNeedsSpeedTest, DownloadSizeUnknown>;

// Searched in this order; the first label found anywhere in the text is used.
inline constexpr std::array<std::string_view, 5> kStorageLabels = {
    "storage:", "hard drive:", "hard disk space:", "hard disk:", "disk space:"};
// A stored requirement is used while now - fetched_at is at most this (a future time counts as fresh).
inline constexpr std::int64_t kRequirementFreshSeconds = 2'591'999;
inline constexpr std::string_view kAppDetailsPath = "/api/appdetails";

// The byte count that a requirements text states after its storage label, in decimal TB, GB or MB; none
// when no label, no readable number or no known unit follows, or when it comes to 0.
[[nodiscard]] std::optional<std::uint64_t> parse_requirement_bytes(std::string_view text);

// The game's minimum storage from the store, through app_storage_requirement. A failed store request stores
// nothing and is asked again next time; an answer without a readable size is stored as none for 30 days.
[[nodiscard]] boost::asio::awaitable<std::optional<std::uint64_t>> storage_requirement(
    db::Db& db, const steam_api::Web& web, std::uint32_t app_id);

// Never fails: crowd estimate, else the store's requirement, else size unknown.
[[nodiscard]] boost::asio::awaitable<PlayingDownload> download_column(db::Db& db,
                                                                      const crowdsource::Lookup& lookup,
                                                                      const steam_api::Web& web,
                                                                      std::uint32_t app_id);

// Writes the member "size_source" ("crowd" or "requirement") into `object`.
void write_size_source(nlohmann::ordered_json& object, SizeSource source);

// {"status":"ready","size_bytes","size_source","estimate_seconds"}, {"status":"needs_speed_test",
// "size_bytes","size_source"} or {"status":"size_unknown"}.
[[nodiscard]] nlohmann::ordered_json to_json(const PlayingDownload& download);

}  // namespace friends_playing
