/*
 * Turns a store item's basic info into the description, developers and publishers shown for a
 * game, as plain UTF-8 text. The path runs from a request value for one app id, through the
 * awaited store call, to the search for the matching item, whose texts go through the reference
 * decoder. The decoder cuts the text at each ampersand, looks the name up and writes the code
 * point as bytes, or keeps the ampersand when the name means nothing to it. Nothing is shared
 * between calls, so the text functions can be used on their own.
 */
#include "metadata/about.h"

#include "runtime/text/json.h"
#include "runtime/text/unicode.h"

namespace metadata {
namespace {

// The longest reference name that is decoded ("#x10FFFF" and the like fit).
constexpr std::size_t kMaxName = 9;

// Writes 1 to 4 bytes by the size of the code point and checks nothing: numeric_reference has
// already refused surrogates and values above 0x10FFFF. U+00A0 takes the second branch and becomes
// 0xC2 0xA0.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// Gives -1 for a character that is not a digit of the base, so "a" counts as 10 in base 16 but
// ends a decimal reference as invalid.
int digit_value(char c, unsigned base) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// "#65", "#x42", "#X+43": a code point that is a Unicode scalar value, or none.
std::optional<char32_t> numeric_reference(std::string_view name) {
    // The caller has checked for the '#'; removing a prefix from an empty view would be undefined.
    name.remove_prefix(1);  // '#'
    unsigned base = 10;
    if (!name.empty() && (name.front() == 'x' || name.front() == 'X')) {
        base = 16;
        name.remove_prefix(1);
    }
    // One plus sign is accepted, after the 'x' if there is one. A second one fails as a digit
    // below.
    if (!name.empty() && name.front() == '+') {
        name.remove_prefix(1);
    }
    // "#", "#x" and "#+" have no digits and must not decode to code point 0.
    if (name.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : name) {
        const int d = digit_value(c, base);
        if (d < 0) {
            return std::nullopt;
        }
        value = value * base + static_cast<unsigned>(d);
        // Checked after every digit, so value is at most 0xFFFFFFFF before the next multiplication
        // and the 64-bit sum can't wrap, however long the name is.
        if (value > 0xFFFFFFFFULL) {
            return std::nullopt;
        }
    }
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    return static_cast<char32_t>(value);
}

// Names match by exact case, so "AMP" gives none and the caller keeps the text as written.
std::optional<char32_t> reference(std::string_view name) {
    if (name == "amp") {
        return U'&';
    }
    if (name == "lt") {
        return U'<';
    }
    if (name == "gt") {
        return U'>';
    }
    if (name == "quot") {
        return U'"';
    }
    if (name == "apos") {
        return U'\'';
    }
    if (name == "nbsp") {
        return U'\u00A0';
    }
    if (name.starts_with('#')) {
        return numeric_reference(name);
    }
    return std::nullopt;
}

nlohmann::ordered_json names(const std::vector<std::string>& list) {
    // Starts as an array, so an empty list is written as [] and not as null.
    auto out = nlohmann::ordered_json::array();
    for (const auto& name : list) {
        out.push_back(name);
    }
    return out;
}

}  // namespace

std::string clean_about_text(std::string_view text) {
    std::string out;
    // Enough for the whole result, since no reference decodes to more bytes than it takes up in
    // the text.
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const auto amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        // Only the next kMaxName + 1 bytes can hold the ';' of a name we decode, so the search stays short.
        const auto window = text.substr(amp + 1, kMaxName + 1);
        const auto semi = window.find(';');
        if (semi != std::string_view::npos) {
            if (const auto decoded = reference(window.substr(0, semi))) {
                append_utf8(out, *decoded);
                // Continues behind the ';', which is why decoded text is not read again:
                // "&amp;lt;" gives '&', i becomes 5, and the remaining "lt;" is copied, making
                // "&lt;".
                i = amp + 1 + semi + 1;
                continue;
            }
        }
        // Only the ampersand is consumed, so a real reference inside the same window is still
        // found: in "&a &lt;" the first '&' is kept and the second decodes to '<'.
        out.push_back('&');
        i = amp + 1;
    }
    return out;
}

nlohmann::json about_request(std::uint32_t app_id) {
    nlohmann::json request;
    nlohmann::json id;
    id["appid"] = app_id;
    request["ids"] = nlohmann::json::array({id});
    request["context"]["language"] = kRequestLanguage;
    request["context"]["country_code"] = kMetadataCountry;
    request["context"]["steam_realm"] = kStoreRealm;
    request["data_request"]["include_basic_info"] = true;
    return request;
}

std::optional<About> about_from_items(const std::vector<StoreItem>& items, std::uint32_t app_id) {
    for (const auto& item : items) {
        if (item.appid != app_id) {
            continue;
        }
        About about;
        // The app was answered but without details: an empty About, which differs from the none
        // returned when no item has the id.
        if (!item.basic_info) {
            return about;
        }
        const BasicInfo& info = *item.basic_info;
        if (info.short_description) {
            // Trimming comes before decoding, so a space written as "&nbsp;" at either end stays
            // in the description.
            std::string cleaned = clean_about_text(runtime::unicode::trim(*info.short_description));
            if (!cleaned.empty()) {
                about.description = std::move(cleaned);
            }
        }
        for (const auto& name : info.developers) {
            about.developers.push_back(clean_about_text(name));
        }
        for (const auto& name : info.publishers) {
            about.publishers.push_back(clean_about_text(name));
        }
        return about;
    }
    return std::nullopt;
}

nlohmann::ordered_json to_json(const About& about) {
    nlohmann::ordered_json out;
    out["description"] = runtime::json::or_null(about.description);
    out["developers"] = names(about.developers);
    out["publishers"] = names(about.publishers);
    return out;
}

// Two levels of result: an error means the request failed, while a none inside a success means the
// store sent no item for the id. The coroutine holds web by reference, so it must live until the
// await has finished.
boost::asio::awaitable<std::expected<std::optional<About>, steam_api::SteamApiError>> store_about(
    const steam_api::Web& web, std::uint32_t app_id) {
    nlohmann::json request = about_request(app_id);
    auto items = co_await fetch_store_items(web, std::move(request));
    if (!items) {
        co_return std::unexpected(std::move(items.error()));
    }
    co_return about_from_items(*items, app_id);
}

}  // namespace metadata
