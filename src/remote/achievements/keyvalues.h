#pragma once
// The Steam client's binary KeyValues files (achievement schemas, a user's unlock times). The reader takes
// the whole file or rejects it: no partial tree ever comes out, and it reports nothing else. Keys and texts
// are made valid UTF-8 before they enter the tree.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace remote::achievements {

struct KvValue;
struct KvEntry;

// Entries kept sorted by the bytes of their keys, each key once. A sorted vector rather than std::map: the
// map's element type is still incomplete here, which the standard allows only for vector and list.
struct KvMap {
    std::vector<KvEntry> entries;

    [[nodiscard]] const KvValue* find(std::string_view key) const;
    [[nodiscard]] const KvMap* find_map(std::string_view key) const;
    [[nodiscard]] const std::string* find_string(std::string_view key) const;
    // Inserts in key order; an equal key keeps its place and takes the new value.
    void put(std::string key, KvValue value);

    bool operator==(const KvMap&) const;
};

struct KvValue {
    std::variant<KvMap, std::string, std::int64_t, float> data;

    [[nodiscard]] const KvMap* as_map() const { return std::get_if<KvMap>(&data); }
    [[nodiscard]] const std::string* as_string() const { return std::get_if<std::string>(&data); }
    [[nodiscard]] const std::int64_t* as_int() const { return std::get_if<std::int64_t>(&data); }
    [[nodiscard]] const float* as_float() const { return std::get_if<float>(&data); }

    bool operator==(const KvValue&) const = default;
};

struct KvEntry {
    std::string key;
    KvValue value;

    bool operator==(const KvEntry&) const = default;
};

// Deeper maps than this reject the input: the top level is depth 0, so 33 levels can be read.
inline constexpr int kMaxKvDepth = 32;

// The bytes from `pos` to the next NUL, made valid UTF-8; `pos` moves past the NUL. None (and `pos`
// unchanged) when no NUL follows.
[[nodiscard]] std::optional<std::string> read_kv_key(std::string_view input, std::size_t& pos);

// The entries from `pos` up to the end byte of the map at `depth` (or, at depth 0 only, the end of the
// input). None when anything is truncated, unknown or too deep.
[[nodiscard]] std::optional<KvMap> parse_kv(std::string_view input, std::size_t& pos, int depth);

// The whole file as its top-level map; none when it cannot be read or is rejected. What is not a regular
// file (a FIFO, a device) cannot be read, found without waiting on it.
[[nodiscard]] std::optional<KvMap> read_kv_file(const std::filesystem::path& path);

}  // namespace remote::achievements
