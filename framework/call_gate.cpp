/*
 * Turns a page URL into an origin and judges a call by key, window label and that origin, in this
 * order; the first test to fail names the verdict. The derived origin is lower-cased, but the
 * configured ones are compared exactly as given, so an entry with capitals or a trailing slash
 * never matches. Both members are set at construction and only read afterwards.
 */
#include "framework/call_gate.h"

#include <algorithm>
#include <cctype>

#include "framework/context.h"
#include "framework/invoke_key.h"

namespace framework {

std::string origin_of(std::string_view url) {
    const auto scheme_end = url.find("://");
    if (scheme_end == std::string_view::npos || scheme_end == 0) {
        return {};
    }
    const auto authority_start = scheme_end + 3;
    auto authority_end = url.find_first_of("/?#", authority_start);
    if (authority_end == std::string_view::npos) {
        authority_end = url.size();
    }
    std::string_view authority = url.substr(authority_start, authority_end - authority_start);
    // User information never belongs to an origin; "https://app@evil" is evil's origin.
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority = authority.substr(at + 1);
    }
    if (authority.empty()) {
        return {};
    }
    std::string out;
    out.reserve(scheme_end + 3 + authority.size());
    for (const char c : url.substr(0, scheme_end)) {
        // tolower is undefined for negative char values, hence the cast through unsigned char.
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    out += "://";
    for (const char c : authority) {
        out.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    }
    return out;
}

CallGate::CallGate(std::string key, std::vector<std::string> origins)
    : key_(std::move(key)), origins_(std::move(origins)) {}

bool CallGate::origin_allowed(std::string_view url) const {
    const std::string origin = origin_of(url);
    // A URL without an origin is refused even if the list holds an empty entry.
    return !origin.empty() && std::find(origins_.begin(), origins_.end(), origin) != origins_.end();
}

GateVerdict CallGate::check(const CallSource& source) const {
    if (!same_key(key_, source.key)) {
        return GateVerdict::wrong_key;
    }
    if (source.window_label != kMainLabel) {
        return GateVerdict::wrong_window;
    }
    if (!origin_allowed(source.page_url)) {
        return GateVerdict::wrong_origin;
    }
    return GateVerdict::accepted;
}

}  // namespace framework
