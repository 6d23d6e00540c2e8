/*
 * Walks the text line by line from one BEGIN line to the next, collecting each body up to its END
 * line and decoding it. The label is compared with the wanted ones only after the section has
 * proved well formed, which is why a broken section of another label also ends the search. Text
 * outside sections is passed over.
 */
#include "remote/pem.h"

#include <algorithm>

#include "runtime/text/base64.h"

namespace remote {

namespace {

constexpr std::string_view kBegin = "-----BEGIN ";
constexpr std::string_view kEnd = "-----END ";
constexpr std::string_view kDashes = "-----";

// Splits at "\n" or "\r"; "\r\n" gives an empty line between, which the reader skips.
std::vector<std::string_view> lines_of(std::string_view text) {
    // The pieces are views into text, which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    // Keeps a last line that has no line end; text ending in a line break adds no empty line here.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string_view trim_spaces(std::string_view line) {
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) {
        line.remove_prefix(1);
    }
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
        line.remove_suffix(1);
    }
    return line;
}

// The label of a "-----BEGIN X-----" or "-----END X-----" line.
std::optional<std::string_view> label_after(std::string_view line, std::string_view prefix) {
    // The length check keeps the subtraction below from wrapping. "-----BEGIN CERTIFICATE-----"
    // has 27 characters; less 11 and 5, the label is 11 long.
    if (!line.starts_with(prefix) || !line.ends_with(kDashes) ||
        line.size() < prefix.size() + kDashes.size()) {
        return std::nullopt;
    }
    return line.substr(prefix.size(), line.size() - prefix.size() - kDashes.size());
}

}  // namespace

std::optional<PemSection> first_pem_section(std::string_view text,
                                            std::initializer_list<std::string_view> labels) {
    const auto lines = lines_of(text);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto begin = label_after(trim_spaces(lines[i]), kBegin);
        if (!begin) {
            continue;
        }
        std::string body;
        std::size_t j = i + 1;
        std::optional<std::string_view> end;
        for (; j < lines.size(); ++j) {
            const auto line = trim_spaces(lines[j]);
            // Any line starting like an END line stops the body, even a malformed one; end then
            // stays empty and the section is rejected below.
            if (line.starts_with(kEnd)) {
                end = label_after(line, kEnd);
                break;
            }
            // Encapsulated headers ("Proc-Type: ...") belong to encrypted keys, which are not ours.
            if (line.find(':') != std::string_view::npos) {
                return std::nullopt;
            }
            body.append(line);
        }
        // Also reached with end empty when the text runs out before an END line.
        if (!end || *end != *begin) {
            return std::nullopt;
        }
        const auto der = runtime::decode_base64(body);
        if (!der || der->empty()) {
            return std::nullopt;
        }
        if (std::find(labels.begin(), labels.end(), *begin) != labels.end()) {
            return PemSection{std::string(*begin), std::vector<std::uint8_t>(der->begin(), der->end())};
        }
        // Continues from the END line, which the loop's own step then passes.
        i = j;
    }
    return std::nullopt;
}

}  // namespace remote
