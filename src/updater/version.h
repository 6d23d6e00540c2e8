#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRERELEASE][+BUILD]) and their precedence, which decides whether a
// published version is newer than the running one.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace updater {

struct Version {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
    std::vector<std::string> prerelease;  // dot-separated identifiers; empty for a release
    std::string build;                    // ignored by precedence
};

// Strict parse: no leading "v", no leading zeros in numbers or numeric identifiers, no empty identifiers,
// only [0-9A-Za-z-] in identifiers, no surrounding space.
[[nodiscard]] std::optional<Version> parse_version(std::string_view text);

// Precedence: numbers first, a pre-release below its release, identifiers compared in order (numeric ones
// numerically and below alphanumeric ones, a longer list above its prefix). Build metadata never counts.
[[nodiscard]] std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace updater
