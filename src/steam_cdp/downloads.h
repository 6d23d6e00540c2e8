#pragma once
// The download queue as the downloads script reports it, read strictly: every member typed and in range,
// written back compact in a fixed member order with anything else dropped.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace steam_cdp {

struct Overview {
    std::uint32_t app_id = 0;
    std::string phase;
    bool paused = false;
    std::uint64_t network_bytes_per_second = 0;
    std::uint64_t disc_bytes_per_second = 0;
    std::uint8_t percent = 0;
    std::optional<std::uint64_t> eta_seconds;
};

struct DownloadItem {
    std::uint32_t app_id = 0;
    bool active = false;
    bool paused = false;
    bool completed = false;
    std::int64_t queue_index = -1;
    std::uint64_t downloaded_bytes = 0;
    std::uint64_t total_bytes = 0;
    std::uint8_t percent = 0;
    std::optional<std::uint64_t> eta_seconds;
};

struct Downloads {
    Overview overview;
    std::vector<DownloadItem> items;
};

// None when the value breaks any reading rule; one bad item fails the whole queue.
[[nodiscard]] std::optional<Downloads> read_downloads(const nlohmann::json& value);
// {overview, items} with the members in the records' order and a missing time written as null.
[[nodiscard]] nlohmann::ordered_json to_json(const Downloads& downloads);

}  // namespace steam_cdp
