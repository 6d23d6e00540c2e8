// The binary KeyValues reader over small byte strings: what it reads, and every way it rejects a file.
#include "remote/achievements/keyvalues.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "support/fifo.h"
#include "support/kv_writer.h"
#include "support/temp_home.h"

namespace {

using remote::achievements::KvMap;
using remote::achievements::KvValue;

// Digits are read in pairs and a space is skipped only between pairs, so "01 6B" gives the two
// bytes 0x01 and 0x6B. A case must keep its pairs whole: a lone digit at the end is dropped
// without an error by the loop's bound.
std::string from_hex(std::string_view hex) {
    std::string out;
    for (std::size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == ' ') {
            ++i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
        i += 2;
    }
    return out;
}

// A compact text of a tree: {key:value,...} with "text", i<int>, f<float>.
std::string dump(const KvMap& map);
// Calls itself through the map overload for nested maps, which is why that overload is declared
// first. The variants are tried in turn and the float is read without a check, so a new kind of
// value needs its own branch before the last line.
std::string dump(const KvValue& value) {
    if (const auto* m = value.as_map()) {
        return dump(*m);
    }
    if (const auto* s = value.as_string()) {
        return "\"" + *s + "\"";
    }
    if (const auto* i = value.as_int()) {
        return "i" + std::to_string(*i);
    }
    // std::to_string writes six decimals, hence "f1.000000" for 1.0.
    return "f" + std::to_string(*value.as_float());
}
std::string dump(const KvMap& map) {
    std::string out = "{";
    for (const auto& entry : map.entries) {
        // A size above 1 means that an entry already follows the brace. Entries are written in the
        // order the map holds them, so the dump also shows how the parser sorted them.
        out += (out.size() > 1 ? "," : "") + entry.key + ":" + dump(entry.value);
    }
    return out + "}";
}

// The end position is dropped, so bytes left over after the top-level map don't show in the
// result.
std::optional<std::string> parse_dump(std::string_view bytes) {
    std::size_t pos = 0;
    const auto map = remote::achievements::parse_kv(bytes, pos, 0);
    // None means rejected, which differs from "{}": empty input is accepted as an empty tree.
    return map ? std::optional(dump(*map)) : std::nullopt;
}

struct Case {
    const char* name;
    const char* hex;
    std::optional<std::string> tree;  // none: rejected
};

TEST(RemoteKeyValues, ReadsOrRejectsEachByteString) {
    // U+FFFD, the replacement character, in UTF-8. In these cases it stands for a single byte that
    // could not be decoded.
    const std::string fffd = "\xEF\xBF\xBD";
    // An entry is a type byte, a key ended by NUL, then the value. "01 6B 00 76 00" is a string
    // under "k" with the text "v". Numbers are little-endian, so in the type 10 case the fifth
    // value byte is worth 2^32, which gives 4294967296. Only the top level may end with the input
    // instead of an end byte.
    const Case cases[] = {
        {"empty input", "", "{}"},
        {"only an end byte", "08", "{}"},
        {"only the other end byte", "0B", "{}"},
        {"an empty nested map", "00 61 00 08 08", "{a:{}}"},
        {"a nested map never closed", "00 61 00", std::nullopt},
        {"a string, top level ending with the input", "01 6B 00 76 00", "{k:\"v\"}"},
        {"i32 -1", "02 6B 00 FF FF FF FF", "{k:i-1}"},
        {"i32 sign extension", "02 6B 00 00 00 00 80", "{k:i-2147483648}"},
        {"type 4 as i32", "04 6B 00 01 00 00 00", "{k:i1}"},
        {"type 6 as i32", "06 6B 00 FE FF FF FF", "{k:i-2}"},
        {"type 7 all ones", "07 6B 00 FF FF FF FF FF FF FF FF", "{k:i-1}"},
        {"type 10 above 32 bits", "0A 6B 00 00 00 00 00 01 00 00 00", "{k:i4294967296}"},
        {"f32 1.0", "03 6B 00 00 00 80 3F", "{k:f1.000000}"},
        {"i32 with three bytes left", "02 6B 00 FF FF FF", std::nullopt},
        {"f32 with three bytes left", "03 6B 00 00 80 3F", std::nullopt},
        {"i64 with seven bytes left", "07 6B 00 FF FF FF FF FF FF FF", std::nullopt},
        {"type 5", "05 6B 00 00 00", std::nullopt},
        {"type 9", "09 6B 00 00 00 00 00", std::nullopt},
        {"type 12", "0C 6B 00 00 00 00 00", std::nullopt},
        {"type 255", "FF 6B 00", std::nullopt},
        {"a key without its NUL", "01 6B", std::nullopt},
        {"a string without its NUL", "01 6B 00 76", std::nullopt},
        {"the later duplicate wins", "01 6B 00 61 00 01 6B 00 62 00", "{k:\"b\"}"},
        {"an invalid UTF-8 key", "01 FF 00 76 00", "{" + fffd + ":\"v\"}"},
        {"keys colliding once decoded keep the later", "01 FE 00 61 00 01 FF 00 62 00",
         "{" + fffd + ":\"b\"}"},
        {"an invalid UTF-8 string", "01 6B 00 61 C3 00", "{k:\"a" + fffd + "\"}"},
        {"entries in unsigned byte order",
         "01 C3 A9 00 31 00 01 7A 00 32 00 01 61 62 00 33 00 01 61 00 34 00",
         "{a:\"4\",ab:\"3\",z:\"2\",\xC3\xA9:\"1\"}"},
        {"bytes after the top-level end ignored", "01 6B 00 76 00 08 05 FF 00", "{k:\"v\"}"},
        {"an end byte closes only its own map", "00 61 00 02 6E 00 01 00 00 00 08 01 62 00 63 00",
         "{a:{n:i1},b:\"c\"}"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parse_dump(from_hex(c.hex)), c.tree) << c.name;
    }
}

// Each level is opened and closed, so nested(2) gives 00 61 00 00 61 00 08 08 and a rejection can
// come only from the depth.
std::string nested(int levels_below_top) {
    std::string bytes;
    for (int i = 0; i < levels_below_top; ++i) {
        // The length is needed because the bytes start with a NUL, where a plain C string would
        // end. The literal is split because "a" is a hex digit and would otherwise become part of
        // the \x00 escape.
        bytes += std::string(
            "\x00"
            "a\x00",
            3);
    }
    return bytes + std::string(static_cast<std::size_t>(levels_below_top), '\x08');
}

TEST(RemoteKeyValues, ReadsThirtyThreeLevelsAndRejectsTheThirtyFourth) {
    // The top level counts as one, so 32 nested maps make 33 levels.
    EXPECT_TRUE(parse_dump(nested(32)).has_value());
    EXPECT_FALSE(parse_dump(nested(33)).has_value());
}

TEST(RemoteKeyValues, KeyReaderLeavesThePositionWhenNoNulFollows) {
    std::size_t pos = 1;
    // The explicit length keeps the bytes after the NUL in the view. From 1 the key takes
    // positions 1 and 2 and the NUL is at 3, so reading goes on at 4; from there only "c" is left,
    // with no NUL.
    EXPECT_EQ(remote::achievements::read_kv_key(std::string_view("xab\0c", 5), pos), "ab");
    EXPECT_EQ(pos, 4U);
    pos = 4;
    EXPECT_FALSE(remote::achievements::read_kv_key(std::string_view("xab\0c", 5), pos));
    EXPECT_EQ(pos, 4U);
}

TEST(RemoteKeyValues, FileReaderGivesTheTreeOrNone) {
    test_support::TempHome home;
    const auto path = home.root() / "stats.bin";
    test_support::KvWriter()
        .map("cache")
        .map("1")
        .map("AchievementTimes")
        .i32("0", 1700000000)
        .end()
        .end()
        .end()
        .write(path);
    const auto tree = remote::achievements::read_kv_file(path);
    ASSERT_TRUE(tree);
    EXPECT_EQ(dump(*tree), "{cache:{1:{AchievementTimes:{0:i1700000000}}}}");
    // Lookups see only the variant asked for.
    const KvMap* cache = tree->find_map("cache");
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->find_string("1"), nullptr);
    EXPECT_EQ(tree->find("missing"), nullptr);

    EXPECT_FALSE(remote::achievements::read_kv_file(home.root() / "absent.bin"));
    // The same path now holds a map opened without an end(), so a file that exists but breaks off
    // also gives none.
    test_support::KvWriter().map("open").write(path);
    EXPECT_FALSE(remote::achievements::read_kv_file(path));
}

// A FIFO in place of the file counts as no file, found without waiting on it: opened the usual way it waits
// for a writer, for good when none comes, and holds the blocking pool's thread that reads it.
TEST(RemoteKeyValues, FileReaderRefusesAFifoWithoutWaiting) {
    test_support::TempHome home;
    test_support::Fifo fifo(home.root() / "stats.bin");
    std::optional<KvMap> tree;
    const bool returned = test_support::returns_within(
        std::chrono::seconds(2), [&] { tree = remote::achievements::read_kv_file(fifo.path()); },
        [&] { fifo.release_waiters(); });
    // The tree starts out empty, so its being empty proves nothing alone; the flag shows that the
    // read itself ended in time.
    EXPECT_TRUE(returned) << "the read waited on a FIFO";
    EXPECT_FALSE(tree);
}

}  // namespace
