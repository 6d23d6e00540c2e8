/*
 * Derives announced names from the computer's name and picks private addresses from an interface
 * list. Both labels are limited in bytes, not characters, so multi-byte UTF-8 needs care when
 * replacing and cutting.
 */
#include "remote/names.h"

#include <algorithm>
#include <cstdint>

#include "runtime/text/unicode.h"

namespace remote {

namespace {

// DNS labels are at most 63 bytes.
constexpr std::size_t kMaxLabel = 63;

// Plain range tests ignore the locale and also hold for negative char values.
bool is_ascii_alnum(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string trim_dashes(std::string_view text) {
    const auto first = text.find_first_not_of('-');
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = text.find_last_not_of('-');
    return std::string(text.substr(first, last - first + 1));
}

std::string dotted(std::uint32_t address) {
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

bool is_private(std::uint32_t address) {
    const std::uint32_t first = address >> 24;
    const std::uint32_t second = (address >> 16) & 0xFF;
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

}  // namespace

// "Büro PC!" becomes "b-ro-pc-" and, once trimmed, "b-ro-pc"; the two bytes of "ü" give one dash.
std::string host_label(std::string_view host_name) {
    std::string label;
    for (const char c : host_name) {
        if (runtime::unicode::is_continuation_byte(c)) {  // part of the character before it
            continue;
        }
        if (is_ascii_alnum(c)) {
            label.push_back(static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        } else {
            label.push_back('-');
        }
    }
    label = trim_dashes(label);
    if (label.size() > kMaxLabel) {
        // The cut can leave a dash at the end, hence the second trim.
        label = trim_dashes(std::string_view(label).substr(0, kMaxLabel));
    }
    return label.empty() ? std::string("lumenhaven") : label;
}

std::string instance_label(std::string_view machine_name) {
    if (machine_name.size() <= kMaxLabel) {
        return std::string(machine_name);
    }
    std::size_t end = kMaxLabel;
    // machine_name[end] is the first byte dropped. If a two-byte character fills bytes 62 and 63,
    // end steps back to 62 and the whole character goes.
    while (end > 0 && runtime::unicode::is_continuation_byte(machine_name[end])) {
        --end;
    }
    return std::string(machine_name.substr(0, end));
}

std::vector<std::string> private_addresses(const std::vector<platform::Ipv4Interface>& interfaces) {
    std::vector<std::string> out;
    for (const auto& item : interfaces) {
        if (!item.loopback && is_private(item.address)) {
            out.push_back(dotted(item.address));
        }
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

}  // namespace remote
