/*
 * Holds the rules of the debugging exchange as functions over text and JSON, with no socket and no
 * state between calls. A URL is first reduced to a loopback address or refused; the request is
 * then built around the script, each incoming text is sorted into reply, skip or error, and the
 * value is taken out of the reply. The object that read_message passes on, its id already checked,
 * is what reply_value takes apart.
 */
#include "steam_cdp/protocol.h"

#include <algorithm>
#include <cctype>

#include "runtime/text/json.h"

namespace steam_cdp {
namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

bool valid_port(std::string_view port) {
    // The limit of five digits keeps std::stoi within int, so it cannot throw; 65536 passes here
    // and fails the range test below, as does 0.
    if (port.empty() || port.size() > 5 ||
        !std::ranges::all_of(port, [](char c) { return c >= '0' && c <= '9'; })) {
        return false;
    }
    const int value = std::stoi(std::string(port));
    return value >= 1 && value <= 65535;
}

// Splits "host[:port]" into the loopback host the resolver takes and the port; none for anything else.
std::optional<std::pair<std::string, std::string>> loopback_host_port(std::string_view authority) {
    std::string_view host = authority;
    std::string_view port = "80";
    if (authority.starts_with("[")) {
        const auto close = authority.find(']');
        if (close == std::string_view::npos || authority.substr(0, close + 1) != "[::1]") {
            return std::nullopt;
        }
        host = "::1";
        const auto rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(":")) {
                return std::nullopt;
            }
            port = rest.substr(1);
        }
    } else {
        const auto colon = authority.find(':');
        if (colon != std::string_view::npos) {
            host = authority.substr(0, colon);
            // A colon with nothing behind it leaves an empty port, which valid_port refuses;
            // "localhost" alone keeps port 80.
            port = authority.substr(colon + 1);
        }
        if (host != "127.0.0.1" && !equals_ignoring_case(host, "localhost")) {
            return std::nullopt;
        }
    }
    if (!valid_port(port)) {
        return std::nullopt;
    }
    return std::pair{std::string(host), std::string(port)};
}

}  // namespace

std::optional<DebuggerAddress> debugger_address(std::string_view url) {
    constexpr std::string_view kScheme = "ws://";
    if (url.size() < kScheme.size() || !equals_ignoring_case(url.substr(0, kScheme.size()), kScheme)) {
        return std::nullopt;
    }
    const auto rest = url.substr(kScheme.size());
    const auto path_start = rest.find_first_of("/?#");
    const auto authority = rest.substr(0, path_start);
    // Userinfo could make a URL look local while naming another host.
    if (authority.find('@') != std::string_view::npos) {
        return std::nullopt;
    }
    auto host_port = loopback_host_port(authority);
    if (!host_port) {
        return std::nullopt;
    }
    std::string target = path_start == std::string_view::npos ? "/" : std::string(rest.substr(path_start));
    if (const auto hash = target.find('#'); hash != std::string::npos) {
        target.erase(hash);
    }
    if (target.empty() || target.front() != '/') {
        target.insert(target.begin(), '/');
    }
    return DebuggerAddress{std::move(host_port->first), std::move(host_port->second), std::string(authority),
                           std::move(target)};
}

std::string evaluate_request(std::string_view script) {
    // nlohmann::json keeps object members sorted by key, which is the order the request is written in.
    nlohmann::json request;
    // read_message accepts this id alone as the reply, so the two must change together.
    request["id"] = 1;
    request["method"] = "Runtime.evaluate";
    // returnByValue asks for the result as JSON instead of a handle to an object in the page;
    // awaitPromise lets a promise settle first.
    request["params"] = {{"awaitPromise", true}, {"expression", script}, {"returnByValue", true}};
    return runtime::json::dump(request);
}

MessageReading read_message(std::string_view text) {
    auto value = runtime::json::parse(text, runtime::json::Duplicates::keep_last);
    // Text that does not parse ends the exchange, while valid JSON that is not the reply, such as
    // an event without an id, is skipped.
    if (!value) {
        return SteamCdpError{SteamCdpError::Kind::ScriptError};
    }
    if (!value->is_object()) {
        return SkipMessage{};
    }
    const auto id = value->find("id");
    // 1.0 compares equal to 1 in nlohmann; only an integer id is the reply.
    if (id == value->end() || !id->is_number_integer() || *id != 1) {
        return SkipMessage{};
    }
    return std::move(*value);
}

std::expected<nlohmann::json, SteamCdpError> reply_value(const nlohmann::json& reply) {
    const auto outer = reply.find("result");
    if (outer == reply.end() || !outer->is_object()) {
        return nullptr;
    }
    // Tested before the value, since a script that threw also has an inner result object, the one
    // describing the exception.
    if (const auto details = outer->find("exceptionDetails");
        details != outer->end() && !details->is_null()) {
        return std::unexpected(SteamCdpError{SteamCdpError::Kind::ScriptError});
    }
    const auto inner = outer->find("result");
    if (inner == outer->end() || !inner->is_object()) {
        return nullptr;
    }
    const auto value = inner->find("value");
    // A script that returns undefined sends no value member and so ends up as null.
    if (value == inner->end()) {
        return nullptr;
    }
    return *value;
}

}  // namespace steam_cdp
