/*
 * Does the IPv4 arithmetic and the small amount of XML reading that finding televisions needs.
 * Addresses are plain 32-bit numbers in host byte order, so masking, counting upwards and sorting
 * work on them directly. Interfaces are filtered to private networks, which are then expanded into
 * the addresses to ask, or searched for the one that holds a given television. The XML is searched
 * as text for exact tags and not parsed. No function keeps state.
 */
#include "remote/tv/networks.h"

#include <algorithm>

#include "runtime/text/decimal.h"
#include "runtime/text/unicode.h"

namespace remote::tv {

namespace {

// Network mask of a prefix: 24 gives 0xFFFFFF00. Prefix 0 is handled apart because shifting a
// 32-bit value by 32 is undefined, and the min keeps a prefix above 32 from wrapping the
// subtraction.
std::uint32_t mask_of(std::uint8_t prefix) {
    return prefix == 0 ? 0U : ~0U << (32U - std::min<std::uint32_t>(prefix, 32U));
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::size_t at = 0;
    while ((at = text.find(from, at)) != std::string::npos) {
        text.replace(at, from.size(), to);
        // Steps over the inserted text, so one pass never decodes its own output: "&amp;lt;"
        // becomes "&lt;" and is left for the later "&lt;" pass.
        at += to.size();
    }
}

}  // namespace

bool private_ipv4(std::uint32_t address) {
    const std::uint32_t first = address >> 24U;
    const std::uint32_t second = (address >> 16U) & 0xFFU;
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

std::vector<LocalNetwork> local_networks(const std::vector<platform::Ipv4Interface>& interfaces) {
    std::vector<LocalNetwork> out;
    for (const auto& interface : interfaces) {
        if (!interface.loopback && private_ipv4(interface.address)) {
            out.push_back(LocalNetwork{interface.address, interface.prefix_length});
        }
    }
    return out;
}

std::vector<std::uint32_t> scan_candidates(const std::vector<LocalNetwork>& networks) {
    std::vector<std::uint32_t> out;
    for (const auto& network : networks) {
        const auto prefix = std::clamp(network.prefix, kMinScanPrefix, kMaxScanPrefix);
        const std::uint32_t mask = mask_of(prefix);
        const std::uint32_t first = network.address & mask;
        const std::uint32_t broadcast = first | ~mask;
        for (std::uint32_t host = first + 1; host < broadcast; ++host) {
            if (host != network.address) {
                out.push_back(host);
            }
        }
    }
    std::ranges::sort(out);
    // Two interfaces on one network yield the same hosts. unique drops only neighbouring equals,
    // so the sort has to come first.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Read here rather than by inet_pton, which takes a C string: an embedded NUL would end the text early and
// let what follows it through.
std::optional<std::uint32_t> parse_ipv4(const std::string& text) {
    std::uint32_t address = 0;
    std::string_view rest = text;
    for (int part = 0; part < 4; ++part) {
        // The last field takes all that remains, so "1.2.3.4.5" leaves "4.5" there and fails the
        // digit check.
        const auto dot = part < 3 ? rest.find('.') : rest.size();
        const auto field = rest.substr(0, dot);
        const bool digits_only = !field.empty() && field.size() <= 3 &&
                                 std::ranges::all_of(field, [](char c) { return c >= '0' && c <= '9'; });
        const auto value = digits_only ? runtime::parse_decimal<std::uint8_t>(field) : std::nullopt;
        // A missing dot must return here, before dot + 1 below would wrap round to 0.
        if (dot == std::string_view::npos || !value || (field.size() > 1 && field.front() == '0')) {
            return std::nullopt;
        }
        address = (address << 8U) | *value;
        // After the last field dot + 1 lies one past the end, and remove_prefix must not go beyond
        // the size.
        rest.remove_prefix(std::min(dot + 1, rest.size()));
    }
    return address;
}

std::optional<LocalNetwork> loopback_network(std::string_view text) {
    const auto slash = text.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    const auto address = parse_ipv4(std::string(text.substr(0, slash)));
    const auto prefix = runtime::parse_decimal<std::uint8_t>(text.substr(slash + 1));
    // With 127 as the first field, a prefix of 8 or more keeps the whole network inside the
    // loopback range; a /7 would take in 126.x as well.
    if (!address || !prefix || *prefix < 8 || *prefix > 32 || (*address >> 24U) != 127) {
        return std::nullopt;
    }
    return LocalNetwork{*address, *prefix};
}

std::string ipv4_text(std::uint32_t address) {
    return std::to_string(address >> 24U) + "." + std::to_string((address >> 16U) & 0xFFU) + "." +
           std::to_string((address >> 8U) & 0xFFU) + "." + std::to_string(address & 0xFFU);
}

std::optional<std::uint32_t> address_towards(const std::vector<LocalNetwork>& networks, std::uint32_t tv) {
    for (const auto& network : networks) {
        const std::uint32_t mask = mask_of(network.prefix);
        if ((network.address & mask) == (tv & mask)) {
            return network.address;
        }
    }
    return std::nullopt;
}

std::optional<std::string> xml_tag_text(std::string_view body, std::string_view tag) {
    // Matches only a bare tag; one written with attributes is not found.
    const std::string open = "<" + std::string(tag) + ">";
    const std::string close = "</" + std::string(tag) + ">";
    const std::size_t start = body.find(open);
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t from = start + open.size();
    const std::size_t end = body.find(close, from);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    std::string text(runtime::unicode::trim(body.substr(from, end - from)));
    // Blank text counts as absent, which lets probe fall back to another name.
    if (text.empty()) {
        return std::nullopt;
    }
    // In this order, so "&amp;lt;" ends as "<": televisions escape names twice.
    replace_all(text, "&amp;", "&");
    replace_all(text, "&apos;", "'");
    replace_all(text, "&quot;", "\"");
    replace_all(text, "&lt;", "<");
    replace_all(text, "&gt;", ">");
    return text;
}

// Finds the id attribute, skips to the end of that opening tag and compares the text up to
// "</app>": <app id="dev" version="1">Lumenhaven</app> matches. The name must be equal in case
// too.
bool has_channel(std::string_view apps) {
    const std::size_t id = apps.find("id=\"dev\"");
    if (id == std::string_view::npos) {
        return false;
    }
    const std::size_t open_end = apps.find('>', id);
    if (open_end == std::string_view::npos) {
        return false;
    }
    const std::size_t close = apps.find("</app>", open_end + 1);
    if (close == std::string_view::npos) {
        return false;
    }
    return runtime::unicode::trim(apps.substr(open_end + 1, close - open_end - 1)) == "Lumenhaven";
}

}  // namespace remote::tv
