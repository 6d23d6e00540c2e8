/*
 * Turns the agent's JSON summary into a map that game lookups search by product_id. The outer
 * shape is checked first, then each array element and its optional members, and a fault at any
 * level travels up and discards what was gathered so far. An empty map therefore stands alike for
 * a damaged file, an unreadable one and one that lists nothing.
 */
#include "battlenet/aggregate.h"

#include <nlohmann/json.hpp>

#include "battlenet/agent_file.h"
#include "runtime/text/json.h"

namespace battlenet {

namespace {

// An optional text member: absent or null gives none; anything but text is a fault.
bool read_optional_text(const nlohmann::json& object, std::string_view key, std::optional<std::string>& out) {
    const auto it = object.find(key);
    // Leaves out untouched, so the member keeps the nullopt that read_entry gave it.
    if (it == object.end() || it->is_null()) {
        return true;
    }
    if (!it->is_string()) {
        return false;
    }
    out = it->get<std::string>();
    return true;
}

std::optional<AggregateEntry> read_entry(const nlohmann::json& value) {
    if (!value.is_object()) {
        return std::nullopt;
    }
    const auto id = value.find("product_id");
    if (id == value.end() || !id->is_string()) {
        return std::nullopt;
    }
    AggregateEntry entry{id->get<std::string>(), std::nullopt, std::nullopt};
    if (!read_optional_text(value, "box_art_uri", entry.box_art_uri) ||
        !read_optional_text(value, "name", entry.name)) {
        return std::nullopt;
    }
    return entry;
}

}  // namespace

AggregateIndex parse_aggregate(std::string_view text) {
    const auto root = runtime::json::parse(text, runtime::json::Duplicates::refuse);
    if (!root || !root->is_object()) {
        return {};
    }
    const auto installed = root->find("installed");
    if (installed == root->end()) {
        return {};
    }
    if (!installed->is_array()) {
        return {};
    }
    AggregateIndex index;
    for (const auto& value : *installed) {
        auto entry = read_entry(value);
        if (!entry) {
            return {};
        }
        // The key is copied out first because the entry, its product_id included, is then moved
        // into the map. A repeated id replaces the whole entry: a later one without a name does
        // not inherit the earlier name.
        std::string key = entry->product_id;
        index.insert_or_assign(std::move(key), std::move(*entry));
    }
    return index;
}

AggregateIndex read_aggregate(const std::filesystem::path& agent_dir) {
    const auto text = read_agent_file(agent_dir / "aggregate.json");
    return text ? parse_aggregate(*text) : AggregateIndex{};
}

}  // namespace battlenet
