/*
 * Parses strict semantic versions and orders them by precedence. parse_version peels the text from
 * the right: build metadata, then the pre-release, then exactly three numbers. compare relies on
 * the form this enforces, such as numbers without leading zeros, and leaves build metadata out of
 * the ordering.
 */
#include "updater/version.h"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace updater {

namespace {

bool all_digits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
    });
}

std::optional<std::uint64_t> number(std::string_view text) {
    // "0" passes and "07" does not. A value beyond 64 bits is refused below instead of wrapping.
    if (!all_digits(text) || (text.size() > 1 && text.front() == '0')) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;  // out of range
    }
    return value;
}

// Gives at least one part, and stray dots become empty parts: "1..2" yields "1", "" and "2". The
// callers' checks refuse empty parts.
std::vector<std::string_view> split_dots(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

// Numeric identifiers are compared as text, so their length is not limited by an integer type: "2"
// is below "10" because it is shorter.
std::strong_ordering compare_identifier(std::string_view a, std::string_view b) {
    const bool a_numeric = all_digits(a);
    const bool b_numeric = all_digits(b);
    if (a_numeric && b_numeric) {
        // Canonical numbers (no leading zeros): the longer one is larger, else digit by digit.
        if (a.size() != b.size()) {
            return a.size() <=> b.size();
        }
        return a.compare(b) <=> 0;
    }
    // A numeric identifier ranks below one with letters or hyphens, so "1" comes before "alpha".
    if (a_numeric != b_numeric) {
        return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
    }
    return a.compare(b) <=> 0;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    Version version;
    // Build metadata goes first because it may contain hyphens: "1.0.0+a-b" has no pre-release.
    if (const auto plus = text.find('+'); plus != std::string_view::npos) {
        const std::string_view build = text.substr(plus + 1);
        for (const std::string_view part : split_dots(build)) {
            if (!identifier_chars(part)) {
                return std::nullopt;
            }
        }
        version.build = std::string(build);
        text = text.substr(0, plus);
    }
    // Only the first hyphen separates, so "1.0.0-x-y" has the single identifier "x-y".
    if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        for (const std::string_view part : split_dots(text.substr(dash + 1))) {
            // "01" is refused, while "0" and "01a" pass. Build parts have no such rule, so "+001"
            // is accepted.
            if (!identifier_chars(part) || (all_digits(part) && part.size() > 1 && part.front() == '0')) {
                return std::nullopt;
            }
            version.prerelease.emplace_back(part);
        }
        text = text.substr(0, dash);
    }
    const auto core = split_dots(text);
    if (core.size() != 3) {
        return std::nullopt;
    }
    const auto major = number(core[0]);
    const auto minor = number(core[1]);
    const auto patch = number(core[2]);
    if (!major || !minor || !patch) {
        return std::nullopt;
    }
    version.major = *major;
    version.minor = *minor;
    version.patch = *patch;
    return version;
}

std::strong_ordering compare(const Version& a, const Version& b) {
    // Compared as numbers from left to right, so 1.10.0 is above 1.9.9.
    if (const auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) {
        return c;
    }
    if (a.prerelease.empty() || b.prerelease.empty()) {
        // A release ranks above any of its pre-releases.
        return b.prerelease.size() == 0
                   ? (a.prerelease.empty() ? std::strong_ordering::equal : std::strong_ordering::less)
                   : std::strong_ordering::greater;
    }
    const std::size_t common = std::min(a.prerelease.size(), b.prerelease.size());
    for (std::size_t i = 0; i < common; ++i) {
        if (const auto c = compare_identifier(a.prerelease[i], b.prerelease[i]); c != 0) {
            return c;
        }
    }
    // With all shared identifiers equal, the longer list wins: 1.0.0-alpha is below 1.0.0-alpha.1.
    return a.prerelease.size() <=> b.prerelease.size();
}

}  // namespace updater
