#pragma once
// Bytes of the agent's install database for tests: the three wire-format pieces (varint, tag, length-
// delimited field), an install record built from them, and an agent folder on disk.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace test_support::product_db {

enum Wire : std::uint32_t {
    varint_type = 0,
    fixed64_type = 1,
    bytes_type = 2,
    group_type = 3,
    fixed32_type = 5
};

[[nodiscard]] inline std::string varint(std::uint64_t value) {
    std::string out;
    while (value >= 0x80) {
        out += static_cast<char>((value & 0x7fU) | 0x80U);
        value >>= 7;
    }
    out += static_cast<char>(value);
    return out;
}

[[nodiscard]] inline std::string tag(std::uint32_t field, Wire type) {
    return varint((static_cast<std::uint64_t>(field) << 3) | type);
}

[[nodiscard]] inline std::string bytes(std::uint32_t field, std::string_view payload) {
    return tag(field, bytes_type) + varint(payload.size()) + std::string(payload);
}

[[nodiscard]] inline std::string number(std::uint32_t field, std::uint64_t value) {
    return tag(field, varint_type) + varint(value);
}

struct InstallFields {
    std::string uid;
    std::string install_path = "/games/x";
    std::string region = "eu";
    std::string subfolder{};
    bool installed = true;
    std::string version = "1.0.0";
    std::string build_config = "aaaa";
    std::uint64_t last_played_ms = 0;
};

// Settings (1.3) and state (1.4) messages of an install.
[[nodiscard]] inline std::string settings_message(const InstallFields& fields) {
    std::string out = bytes(1, fields.install_path) + bytes(2, fields.region);
    if (!fields.subfolder.empty()) {
        out += bytes(13, fields.subfolder);
    }
    return out;
}

[[nodiscard]] inline std::string base_state_message(const InstallFields& fields) {
    std::string out =
        number(1, fields.installed ? 1 : 0) + bytes(7, fields.version) + bytes(12, fields.build_config);
    if (fields.last_played_ms != 0) {
        out += number(21, fields.last_played_ms);
    }
    return out;
}

// The body of one install record (field 1 of the file).
[[nodiscard]] inline std::string install_message(const InstallFields& fields) {
    return bytes(1, fields.uid) + bytes(2, fields.uid + "_code") + bytes(3, settings_message(fields)) +
           bytes(4, bytes(1, base_state_message(fields)));
}

[[nodiscard]] inline std::string install(const InstallFields& fields) {
    return bytes(1, install_message(fields));
}

}  // namespace test_support::product_db
