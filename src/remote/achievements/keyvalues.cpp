/*
 * Decodes binary key-value data into a tree of sorted maps and looks entries up in it.
 * read_kv_file loads the bytes and hands them to parse_kv, which calls itself for nested maps and
 * uses read_kv_key for names and text values alike. One position, passed by reference, runs
 * through all these calls, so each continues where the last one stopped. Finished entries go in
 * through KvMap::put, which keeps the order that the binary search in find depends on.
 */
#include "remote/achievements/keyvalues.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/regular_file.h"
#include "runtime/text/unicode.h"

namespace remote::achievements {

namespace {

enum : std::uint8_t {
    kTypeMap = 0,
    kTypeString = 1,
    kTypeInt32 = 2,
    kTypeFloat = 3,
    kTypePointer = 4,
    kTypeWideString = 5,
    kTypeColor = 6,
    kTypeUint64 = 7,
    kTypeEnd = 8,
    kTypeCompiledInt = 9,
    kTypeInt64 = 10,
    kTypeEndAlt = 11,
};

// Little-endian, whatever the host's order.
template <class T>
T read_le(std::string_view input, std::size_t pos) {
    T value = 0;
    // Runs from the highest byte down, so the byte at pos ends up lowest: 2C 01 00 00 gives 300.
    // The caller must have checked that sizeof(T) bytes remain.
    for (std::size_t i = sizeof(T); i-- > 0;) {
        value = static_cast<T>((value << 8U) | static_cast<std::uint8_t>(input[pos + i]));
    }
    return value;
}

}  // namespace

const KvValue* KvMap::find(std::string_view key) const {
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const KvEntry& e, std::string_view k) { return e.key < k; });
    // lower_bound may stop at a larger key or at the end, so both are ruled out here. The pointer
    // leads into the vector, and a later put can leave it dangling.
    return it != entries.end() && it->key == key ? &it->value : nullptr;
}

// Null both for an absent key and for a value of another type.
const KvMap* KvMap::find_map(std::string_view key) const {
    const KvValue* value = find(key);
    return value != nullptr ? value->as_map() : nullptr;
}

const std::string* KvMap::find_string(std::string_view key) const {
    const KvValue* value = find(key);
    return value != nullptr ? value->as_string() : nullptr;
}

void KvMap::put(std::string key, KvValue value) {
    // Files mostly list keys in order, so the common case appends.
    if (entries.empty() || entries.back().key < key) {
        entries.push_back(KvEntry{std::move(key), std::move(value)});
        return;
    }
    // Keys compare as bytes, not as numbers: "1" and "2" are appended, then "10" lands here and
    // goes between them.
    const auto it = std::lower_bound(entries.begin(), entries.end(), key,
                                     [](const KvEntry& e, const std::string& k) { return e.key < k; });
    if (it != entries.end() && it->key == key) {
        it->value = std::move(value);
    } else {
        entries.insert(it, KvEntry{std::move(key), std::move(value)});
    }
}

bool KvMap::operator==(const KvMap& other) const {
    return entries == other.entries;
}

std::optional<std::string> read_kv_key(std::string_view input, std::size_t& pos) {
    if (pos > input.size()) {
        return std::nullopt;
    }
    const std::size_t nul = input.find('\0', pos);
    if (nul == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text = runtime::unicode::decode_lossy(input.substr(pos, nul - pos));
    // Advances by the raw length, not by text.size(), because decoding may change the length.
    pos = nul + 1;
    return text;
}

std::optional<KvMap> parse_kv(std::string_view input, std::size_t& pos, int depth) {
    // Two bytes, a map tag and an empty key, are enough to open a level, so without this bound a
    // small input could exhaust the stack.
    if (depth > kMaxKvDepth) {
        return std::nullopt;
    }
    KvMap map;
    while (pos < input.size()) {
        const auto type = static_cast<std::uint8_t>(input[pos]);
        ++pos;
        // Tested before the key is read, because an end byte has none. pos is already past it,
        // which is where the enclosing map goes on.
        if (type == kTypeEnd || type == kTypeEndAlt) {
            return map;
        }
        auto key = read_kv_key(input, pos);
        if (!key || type > kTypeInt64) {
            return std::nullopt;
        }
        // Taken after the key: in 02 61 00 2C 01 00 00 the key "a" leaves pos at 3 and left at 4,
        // just enough for the value 300.
        const std::size_t left = input.size() - pos;
        switch (type) {
            case kTypeMap: {
                auto nested = parse_kv(input, pos, depth + 1);
                if (!nested) {
                    return std::nullopt;
                }
                map.put(std::move(*key), KvValue{std::move(*nested)});
                break;
            }
            case kTypeString: {
                auto text = read_kv_key(input, pos);
                if (!text) {
                    return std::nullopt;
                }
                map.put(std::move(*key), KvValue{std::move(*text)});
                break;
            }
            case kTypeInt32:
            case kTypePointer:
            case kTypeColor:
                if (left < 4) {
                    return std::nullopt;
                }
                // Kept as signed: FF FF FF FF becomes -1, and a pointer or color with its top bit
                // set comes out negative too.
                map.put(std::move(*key), KvValue{static_cast<std::int64_t>(std::bit_cast<std::int32_t>(
                                             read_le<std::uint32_t>(input, pos)))});
                pos += 4;
                break;
            case kTypeFloat:
                if (left < 4) {
                    return std::nullopt;
                }
                map.put(std::move(*key), KvValue{std::bit_cast<float>(read_le<std::uint32_t>(input, pos))});
                pos += 4;
                break;
            case kTypeUint64:
            case kTypeInt64:
                if (left < 8) {
                    return std::nullopt;
                }
                // Unsigned values above the signed range turn negative here; casting back to
                // std::uint64_t restores them.
                map.put(std::move(*key),
                        KvValue{std::bit_cast<std::int64_t>(read_le<std::uint64_t>(input, pos))});
                pos += 8;
                break;
            default:  // wide strings and compiled ints are not read
                return std::nullopt;
        }
    }
    // The top level may end with the input; a nested map must be closed.
    if (depth == 0) {
        return map;
    }
    return std::nullopt;
}

std::optional<KvMap> read_kv_file(const std::filesystem::path& path) {
    // What is not a regular file (a FIFO, whose usual open waits for a writer) is no file, found without
    // waiting on it.
    const auto bytes = platform::read_regular_file(path);
    if (!bytes) {
        return std::nullopt;
    }
    std::size_t pos = 0;
    // An empty file gives an empty map rather than none, since the loop never runs at depth 0.
    return parse_kv(*bytes, pos, 0);
}

}  // namespace remote::achievements
