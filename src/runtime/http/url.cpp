/*
 * Joins addresses, appends query strings and decides whether a URL points at this machine. The two
 * URL checks share one path: parse() turns the text into a curl URL handle, has_loopback_origin()
 * reads scheme and host from it, and is_loopback_host() judges the host. is_loopback_base() then
 * also rejects extra parts. No state is kept between calls, and a URL curl cannot parse counts as
 * not loopback.
 */
#include "runtime/http/url.h"

#include <array>
#include <optional>

#include <arpa/inet.h>

#include "runtime/http/curl_handles.h"
#include "runtime/text/percent_encoding.h"
#include "runtime/text/unicode.h"

namespace runtime::url {

namespace {

// curl allocates the text it returns, so the Text handle takes it over and frees it once the copy
// is made. A part that is absent and a failed read both give nullopt.
std::optional<std::string> url_part(CURLU* parsed, CURLUPart part) {
    char* raw = nullptr;
    if (curl_url_get(parsed, part, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return std::nullopt;
    }
    const curl::Text owned(raw);
    return std::string(owned.get());
}

}  // namespace

std::string join(std::string_view base, std::string_view path) {
    while (!base.empty() && base.back() == '/') {
        base.remove_suffix(1);
    }
    while (!path.empty() && path.front() == '/') {
        path.remove_prefix(1);
    }
    std::string out;
    out.reserve(base.size() + 1 + path.size());
    out.append(base).append("/").append(path);
    return out;
}

std::string with_query(std::string_view url, std::span<const QueryParam> params) {
    std::string out(url);
    if (params.empty()) {
        return out;
    }
    // The first separator depends on the URL: "u" gets "?", "u?a=1" gets "&", and "u?" or "u?a=1&"
    // gets nothing.
    const auto question = out.find('?');
    if (question == std::string::npos) {
        out.push_back('?');
    } else if (out.back() != '?' && out.back() != '&') {
        out.push_back('&');
    }
    bool first = true;
    for (const auto& [key, value] : params) {
        if (!first) {
            out.push_back('&');
        }
        first = false;
        out += percent_encoding::encode_component(key);
        out.push_back('=');
        out += percent_encoding::encode_component(value);
    }
    return out;
}

bool is_loopback_host(std::string_view host) {
    const std::string lower = unicode::to_lower_ascii(host);
    // ".localhost" is 10 characters long, so the size test demands a label in front of it.
    if (lower == "localhost" || (lower.size() > 10 && lower.ends_with(".localhost"))) {
        return true;
    }
    if (lower.size() > 2 && lower.front() == '[' && lower.back() == ']') {
        // inet_pton takes an IPv6 address without the URL's brackets.
        const std::string inner = lower.substr(1, lower.size() - 2);
        std::array<unsigned char, 16> v6{};
        if (inet_pton(AF_INET6, inner.c_str(), v6.data()) != 1) {
            return false;
        }
        constexpr std::array<unsigned char, 16> kLoopback6{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
        return v6 == kLoopback6;
    }
    std::array<unsigned char, 4> v4{};
    // inet_pton accepts only a full dotted quad, so a name such as "127.example.com" fails here
    // although it starts with 127.
    return inet_pton(AF_INET, lower.c_str(), v4.data()) == 1 && v4[0] == 127;
}

namespace {

// Gives an empty handle when curl cannot allocate one or refuses the text; callers must test it
// before use. With no flags set, curl wants an explicit scheme, so "localhost/x" is refused.
curl::Url parse(std::string_view url) {
    curl::Url parsed(curl_url());
    if (parsed && curl_url_set(parsed.get(), CURLUPART_URL, std::string(url).c_str(), 0) != CURLUE_OK) {
        parsed.reset();
    }
    return parsed;
}

bool has_loopback_origin(CURLU* parsed) {
    const auto scheme = url_part(parsed, CURLUPART_SCHEME);
    const auto host = url_part(parsed, CURLUPART_HOST);
    if (!scheme || !host || (*scheme != "http" && *scheme != "https")) {
        return false;
    }
    return is_loopback_host(*host);
}

}  // namespace

bool is_loopback_origin(std::string_view url) {
    const auto parsed = parse(url);
    return parsed && has_loopback_origin(parsed.get());
}

bool is_loopback_base(std::string_view url) {
    const auto parsed = parse(url);
    if (!parsed || !has_loopback_origin(parsed.get())) {
        return false;
    }
    for (const auto part : {CURLUPART_USER, CURLUPART_PASSWORD, CURLUPART_QUERY, CURLUPART_FRAGMENT}) {
        if (url_part(parsed.get(), part)) {
            return false;
        }
    }
    // curl accepts a bare "?" or "#" as empty parts; a base address has no use for either.
    return url.find_first_of("?#") == std::string_view::npos;
}

}  // namespace runtime::url
