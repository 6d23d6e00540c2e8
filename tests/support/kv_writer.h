/*
 * Builds the binary tree in memory by chained calls: a value call appends a type byte, the
 * NUL-terminated key and the value. map() opens a level, which the caller closes with a matching
 * end(), and the order of the calls is the order in the file. write() puts the bytes gathered so
 * far on disk.
 */
#pragma once
// Writes the Steam client's binary KeyValues for tests: statistics and schema files of a temp Steam tree.

#include <bit>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace test_support {

class KvWriter {
  public:
    KvWriter& map(std::string_view key) { return head(0, key); }
    KvWriter& str(std::string_view key, std::string_view value) {
        head(1, key);
        bytes_.append(value);
        bytes_.push_back('\0');
        return *this;
    }
    KvWriter& i32(std::string_view key, std::int32_t value) {
        head(2, key);
        return le(static_cast<std::uint32_t>(value), 4);
    }
    KvWriter& i64(std::string_view key, std::int64_t value) {
        head(10, key);
        return le(static_cast<std::uint64_t>(value), 8);
    }
    KvWriter& f32(std::string_view key, float value) {
        head(3, key);
        // The float's bits, not a converted number: 1.0 goes out as 00 00 80 3F.
        return le(std::bit_cast<std::uint32_t>(value), 4);
    }
    KvWriter& end() {
        bytes_.push_back('\x08');
        return *this;
    }

    [[nodiscard]] const std::string& bytes() const { return bytes_; }
    void write(const std::filesystem::path& path) const {
        // The stream creates the file but not its directories.
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes_;
    }

  private:
    KvWriter& head(char type, std::string_view key) {
        bytes_.push_back(type);
        bytes_.append(key);
        bytes_.push_back('\0');
        return *this;
    }
    // The lowest `count` bytes of the value, least significant first: 300 in 4 bytes is 2C 01 00
    // 00.
    KvWriter& le(std::uint64_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes_.push_back(static_cast<char>((value >> (8 * i)) & 0xFFU));
        }
        return *this;
    }

    std::string bytes_;
};

}  // namespace test_support
