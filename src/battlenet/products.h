#pragma once
// The Battle.net products the library knows by name: display name, box-art code and whether they are
// played together.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace battlenet {

struct Product {
    std::string_view uid;
    std::string_view name;
    std::string_view art_code;
    bool multiplayer;
};

[[nodiscard]] std::span<const Product> products();

// The row whose uid equals `uid` exactly.
[[nodiscard]] std::optional<Product> find_product(std::string_view uid);

// <art base>/<art code>/box-enUS.webp.
[[nodiscard]] std::string box_art_url(std::string_view art_base, std::string_view art_code);

}  // namespace battlenet
