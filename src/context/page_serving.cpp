/*
 * Turns a request path into an embedded file and its content type. The path is cut, decoded and
 * tried under several names in the asset table, and the first that yields a body is served. The
 * type then comes from the body's leading bytes where they are recognised, otherwise from the
 * extension of the name that matched.
 */
#include "context/page_serving.h"

#include <array>
#include <utility>

#include "runtime/text/percent_encoding.h"
#include "runtime/text/unicode.h"

namespace context {

namespace {

bool starts_with_ci(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           runtime::unicode::iequals_ascii(text.substr(0, prefix.size()), prefix);
}

std::optional<std::string_view> sniff(std::string_view content) {
    constexpr std::string_view kPng("\x89PNG\r\n\x1A\n", 8);
    if (content.starts_with("wOFF") || content.starts_with("wOF2")) {
        return "application/font-woff";
    }
    if (content.starts_with(kPng)) {
        return "image/png";
    }
    if (content.starts_with("\xFF\xD8\xFF")) {
        return "image/jpeg";
    }
    if (content.starts_with("GIF87a") || content.starts_with("GIF89a")) {
        return "image/gif";
    }
    // Bytes 4 to 7 of a RIFF file hold its length and vary, so the format tag is compared at
    // offset 8. The size test keeps that substr within the content.
    if (content.size() >= 12 && content.starts_with("RIFF") && content.substr(8, 4) == "WEBP") {
        return "image/webp";
    }
    std::string_view text = content;
    // A byte order mark is not white space to skip, so it has to go before the trim for the markup
    // behind it to be seen.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    text = runtime::unicode::trim_start(text);
    if (starts_with_ci(text, "<!doctype html") || starts_with_ci(text, "<html")) {
        return "text/html";
    }
    return std::nullopt;
}

std::string_view by_extension(std::string_view path) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kTypes = {{
        {"css", "text/css"},
        {"less", "text/css"},
        {"sass", "text/css"},
        {"styl", "text/css"},
        {"csv", "text/csv"},
        {"html", "text/html"},
        {"ico", "image/vnd.microsoft.icon"},
        {"js", "text/javascript"},
        {"mjs", "text/javascript"},
        {"json", "application/json"},
        {"jsonld", "application/ld+json"},
        {"mp4", "video/mp4"},
        {"rtf", "application/rtf"},
        {"svg", "image/svg+xml"},
        {"txt", "text/plain"},
        {"bin", "application/octet-stream"},
    }};
    const auto slash = path.rfind('/');
    // Only the last path segment is searched, so a dot in a folder name is not taken for an
    // extension.
    const auto name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string_view::npos) {
        const std::string extension = runtime::unicode::to_lower_ascii(name.substr(dot + 1));
        for (const auto& [ext, type] : kTypes) {
            if (ext == extension) {
                return type;
            }
        }
    }
    // Names with no extension or an unlisted one count as HTML.
    return "text/html";
}

}  // namespace

std::string_view content_type(std::string_view path, std::string_view content) {
    // SVG files go straight to their extension, whatever their content starts with. This test is
    // case-sensitive, so ".SVG" is sniffed first.
    if (!path.ends_with(".svg")) {
        if (const auto sniffed = sniff(content)) {
            return *sniffed;
        }
    }
    return by_extension(path);
}

std::optional<PageResponse> serve_page(const AssetTable& table, std::string_view request_path) {
    // Query and fragment are cut before decoding, so an encoded "%3F" stays part of the file name.
    std::string_view raw = request_path.substr(0, request_path.find_first_of("?#"));
    if (raw.ends_with('/')) {
        raw.remove_suffix(1);
    }
    std::string path = runtime::percent_encoding::decode_component(raw);
    if (path.empty()) {
        path = "index.html";
    } else if (path.front() == '/') {
        // The leading slash is dropped because each candidate adds its own.
        path.erase(0, 1);
    }
    // For "/about/?x=1" the path is "about", which tries "/about", "/about.html",
    // "/about/index.html" and then "/index.html". The last gives unknown paths the main page, so
    // nothing is returned only when that file cannot be read either.
    const std::array<std::string, 4> candidates = {"/" + path, "/" + path + ".html",
                                                   "/" + path + "/index.html", "/index.html"};
    for (const auto& candidate : candidates) {
        // A file that fails to decompress is treated like a missing one, and the next candidate is
        // tried.
        if (auto body = table.get(candidate)) {
            PageResponse response{candidate, std::move(*body), {}};
            // Reads response.body because the body has already been moved there.
            response.content_type = std::string(content_type(candidate, response.body));
            return response;
        }
    }
    return std::nullopt;
}

}  // namespace context
