#pragma once
// The agent's install database (product.db), a protocol-buffers file decoded by hand. A protobuf library
// does not fit its reading rules: a later submessage replaces an earlier one instead of merging into it,
// damage ends only the message it sits in (partial results per level, earlier installs kept), groups are
// failures rather than skipped, and text with invalid UTF-8 is kept with U+FFFD instead of refused.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace battlenet {

// One install record; texts are empty and numbers zero when the file leaves them out.
struct ProductInstall {
    std::string uid;
    std::string product_code;
    std::string install_path;
    std::string region;
    std::string subfolder;
    std::string version;
    std::string build_config;
    bool installed = false;
    std::uint64_t last_played_ms = 0;

    bool operator==(const ProductInstall&) const = default;
};

// Every install of the file's bytes in file order, as far as the bytes can be read.
[[nodiscard]] std::vector<ProductInstall> decode_product_db(std::string_view bytes);

// decode_product_db over <agent_dir>/product.db; empty when the file cannot be read.
[[nodiscard]] std::vector<ProductInstall> read_product_db(const std::filesystem::path& agent_dir);

}  // namespace battlenet
