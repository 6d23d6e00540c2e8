#pragma once
// The agent's summary file (aggregate.json): names and box art of installed products.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace battlenet {

struct AggregateEntry {
    std::string product_id;
    std::optional<std::string> box_art_uri;
    std::optional<std::string> name;
};

// Entries by product_id, a later entry replacing an earlier one.
using AggregateIndex = std::map<std::string, AggregateEntry, std::less<>>;

// The entries of the file's text. Any fault anywhere (not JSON, a repeated key in any object, a missing
// product_id, a value of the wrong type) gives no entries at all; a null name or box_art_uri is absent.
[[nodiscard]] AggregateIndex parse_aggregate(std::string_view text);

// parse_aggregate over <agent_dir>/aggregate.json; no entries when the file cannot be read.
[[nodiscard]] AggregateIndex read_aggregate(const std::filesystem::path& agent_dir);

}  // namespace battlenet
