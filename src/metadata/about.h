#pragma once
// A game's "about" facts from the store: its short description and its developers and publishers, with
// HTML character references decoded.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>
#include <nlohmann/json.hpp>

#include "metadata/store_items.h"

namespace metadata {

struct About {
    std::optional<std::string> description;
    std::vector<std::string> developers;
    std::vector<std::string> publishers;
};

// Decodes the character references &amp; &lt; &gt; &quot; &apos; &nbsp; and numeric ones (&#65; &#x42;)
// naming a Unicode scalar value. Anything else, including a name longer than 9 bytes, is copied as
// written. Decoded text is never scanned again. Markup is left alone.
[[nodiscard]] std::string clean_about_text(std::string_view text);

// The request value that asks for one app's basic info only.
[[nodiscard]] nlohmann::json about_request(std::uint32_t app_id);

// The about facts of the first item answering the id; none when no item does. The description is trimmed
// of Unicode white space before decoding and is none when nothing remains; names are decoded only.
[[nodiscard]] std::optional<About> about_from_items(const std::vector<StoreItem>& items,
                                                    std::uint32_t app_id);

// {"description","developers","publishers"}.
[[nodiscard]] nlohmann::ordered_json to_json(const About& about);

[[nodiscard]] boost::asio::awaitable<std::expected<std::optional<About>, steam_api::SteamApiError>>
store_about(const steam_api::Web& web, std::uint32_t app_id);

}  // namespace metadata
