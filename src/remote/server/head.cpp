/*
 * Finds the end of a request head in the bytes gathered so far, then reads out the few fields the
 * server acts on. The connection's reader calls scan_head after each append and, on `complete`,
 * gives parse_head the bytes before the blank line. Neither keeps state, so a terminator split
 * across two reads is found on the next call.
 */
#include "remote/server/head.h"

#include "runtime/text/unicode.h"

namespace remote::server {

namespace {

constexpr std::string_view kTerminator = "\r\n\r\n";
using runtime::unicode::trim;

std::optional<std::string> bearer_of(std::string_view value) {
    // Only these two spellings count, so "BEARER x" gives no token. The value arrives trimmed: a
    // bare "Bearer " is six characters here and gives none, not an empty token.
    if (value.size() >= 7 && (value.starts_with("Bearer ") || value.starts_with("bearer "))) {
        return std::string(trim(value.substr(7)));
    }
    return std::nullopt;
}

}  // namespace

HeadScan scan_head(std::string_view buffer) {
    if (buffer.size() < kTerminator.size()) {
        return {HeadScan::Outcome::more, 0};
    }
    // Searched before the limit is checked, so a head whose blank line arrives with the read that
    // passes 8192 bytes is still complete.
    if (const auto end = buffer.find(kTerminator); end != std::string_view::npos) {
        return {HeadScan::Outcome::complete, end};
    }
    if (buffer.size() > kHeadLimit) {
        return {HeadScan::Outcome::failed, 0};
    }
    return {HeadScan::Outcome::more, 0};
}

std::optional<RequestHead> parse_head(std::string_view head) {
    if (!runtime::unicode::is_valid_utf8(head)) {
        return std::nullopt;
    }
    const auto line_end = head.find("\r\n");
    const std::string_view request_line = head.substr(0, line_end);
    const auto space = request_line.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    RequestHead out;
    out.method = std::string(request_line.substr(0, space));
    const std::string_view after = request_line.substr(space + 1);
    out.path = std::string(after.substr(0, after.find(' ')));

    std::string_view rest =
        line_end == std::string_view::npos ? std::string_view{} : head.substr(line_end + 2);
    while (!rest.empty()) {
        const auto end = rest.find("\r\n");
        const std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 2);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const std::string name = runtime::unicode::to_lower_ascii(trim(line.substr(0, colon)));
        const std::string_view value = trim(line.substr(colon + 1));
        if (name == "authorization") {
            out.bearer = bearer_of(value);
        } else if (name == "upgrade") {
            // The whole value is compared: a list such as "h2c, websocket" leaves this false, and
            // the connection gets a route answer.
            out.upgrade = runtime::unicode::iequals_ascii(value, "websocket");
        }
    }
    return out;
}

}  // namespace remote::server
