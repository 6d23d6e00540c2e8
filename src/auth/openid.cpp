/*
 * Builds the login URL for the OpenID provider and examines what the browser brings back.
 * request_target cuts the target out of the raw request, parse_callback splits it into path and
 * parameters, and check_assertion compares these with the values of the attempt, all without
 * network access. check_authentication_body and provider_confirms are the two halves of the
 * question put to the provider: the form to post and the reading of its reply. return_to and the
 * Provider strings are used both to build the URL and to check the callback, so a change to their
 * form affects both sides.
 */
#include "auth/openid.h"

#include <array>

#include "runtime/crypto/random.h"
#include "runtime/text/hex.h"
#include "runtime/text/percent_encoding.h"
#include "runtime/text/unicode.h"

namespace auth::openid {

namespace {

bool is_digits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The host of an http URL's authority: a registered name or an IPv4 address (letters, digits, "-", "."),
// or an IPv6 literal in brackets. Empty is not a host.
bool is_host(std::string_view host) {
    // "[]" fails the size test and is then refused by the loop below, which does not accept
    // brackets.
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        return host.substr(1, host.size() - 2).find_first_not_of("0123456789abcdefABCDEF:.") ==
               std::string_view::npos;
    }
    if (host.empty()) {
        return false;
    }
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '-' || c == '.' || c == '_' || c == '~';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// [userinfo "@"] host [":" port] with the port empty or a decimal number up to 65535.
bool is_authority(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    std::string_view port;
    const auto bracket = authority.rfind(']');
    const auto colon = authority.rfind(':');
    // A colon starts a port only when it stands after the closing bracket: "[::1]:80" has port 80,
    // while the colons in "[::1]" belong to the host.
    if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
        host = authority.substr(0, colon);
        port = authority.substr(colon + 1);
    }
    if (!port.empty()) {
        if (!is_digits(port)) {
            return false;
        }
        // Leading zeros do not count, so "00080" is 80. Five digits can be compared as text
        // because at equal length text order is number order: "65536" is greater than "65535" and
        // is refused.
        const auto digits = port.find_first_not_of('0');
        const auto significant = digits == std::string_view::npos ? std::string_view() : port.substr(digits);
        if (significant.size() > 5 || (significant.size() == 5 && significant > "65535")) {
            return false;
        }
    }
    return is_host(host);
}

// Compares whole entries, so a list holding "identity2" does not list "identity". The last entry
// has no comma after it and ends the search.
bool lists(std::string_view comma_list, std::string_view field) {
    while (true) {
        const auto comma = comma_list.find(',');
        if (comma_list.substr(0, comma) == field) {
            return true;
        }
        if (comma == std::string_view::npos) {
            return false;
        }
        comma_list.remove_prefix(comma + 1);
    }
}

// Null means the parameter is missing, which differs from present but empty. The pointer is into
// params and must not outlive it.
const std::string* find(const Params& params, std::string_view name) {
    const auto it = params.find(name);
    return it == params.end() ? nullptr : &it->second;
}

// Removing "\r" lets lines that end in CR LF compare equal to those ending in LF alone.
std::string_view trim_kv(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

// The code point of one well-formed UTF-8 sequence.
char32_t code_point(std::string_view sequence) {
    const auto byte = [&](std::size_t i) {
        return static_cast<char32_t>(static_cast<unsigned char>(sequence[i]));
    };
    switch (sequence.size()) {
        case 1:
            return byte(0);
        case 2:
            // The bytes C2 A0 give (2 << 6) | 0x20, which is U+00A0, the no-break space.
            return ((byte(0) & 0x1F) << 6) | (byte(1) & 0x3F);
        case 3:
            return ((byte(0) & 0x0F) << 12) | ((byte(1) & 0x3F) << 6) | (byte(2) & 0x3F);
        default:
            return ((byte(0) & 0x07) << 18) | ((byte(1) & 0x3F) << 12) | ((byte(2) & 0x3F) << 6) |
                   (byte(3) & 0x3F);
    }
}

OpenIdError failure(OpenIdError::Kind kind) {
    return OpenIdError{kind};
}

}  // namespace

// Trailing slashes go first, so a base with or without them yields the same strings. That matters
// because check_assertion compares the endpoint and the identity prefix exactly.
Provider provider_at(std::string_view openid_base) {
    std::string base(openid_base);
    while (!base.empty() && base.back() == '/') {
        base.pop_back();
    }
    return Provider{base + "/login", base + "/id/"};
}

std::string form_encode(std::string_view value) {
    return runtime::percent_encoding::encode_form(value);
}

// Percent-decoding can produce any bytes, so the result is made valid UTF-8 before it is used as
// text.
std::string form_decode(std::string_view value) {
    return runtime::unicode::decode_lossy(runtime::percent_encoding::decode_form(value));
}

Params parse_form(std::string_view query) {
    Params params;
    for (const auto& [name, value] :
         runtime::percent_encoding::decode_form_pairs(query, runtime::percent_encoding::EmptyPieces::skip)) {
        // The last of several equal names wins: "a=1&a=2" leaves "2". The checks and the form sent
        // to the provider therefore see the same single value.
        params.insert_or_assign(runtime::unicode::decode_lossy(name), runtime::unicode::decode_lossy(value));
    }
    return params;
}

// The state goes in unescaped, which suits the hex text from new_state. check_assertion builds
// this string again and wants an exact match, so equal arguments must give equal text.
std::string return_to(std::uint16_t port, std::string_view state) {
    return "http://localhost:" + std::to_string(port) + std::string(kCallbackPath) +
           "?state=" + std::string(state);
}

// OpenID requires return_to to fall under the realm, so both use the same scheme, host and port.
std::string realm(std::uint16_t port) {
    return "http://localhost:" + std::to_string(port) + "/";
}

std::string login_url(const Provider& provider, std::uint16_t port, std::string_view state) {
    // Sending the identifier-select value for both identity fields leaves it to the provider to
    // say who the user is; the answer arrives in the callback.
    const std::array<std::pair<std::string_view, std::string>, 6> params{{
        {"openid.ns", std::string(kNsUri)},
        {"openid.mode", "checkid_setup"},
        {"openid.return_to", return_to(port, state)},
        {"openid.realm", realm(port)},
        {"openid.identity", std::string(kIdentifierSelect)},
        {"openid.claimed_id", std::string(kIdentifierSelect)},
    }};
    std::string url = provider.endpoint;
    // An endpoint that already has a query is continued with "&" instead of starting a second one.
    char separator = provider.endpoint.find('?') == std::string::npos ? '?' : '&';
    for (const auto& [name, value] : params) {
        url.push_back(separator);
        url.append(form_encode(name)).append("=").append(form_encode(value));
        separator = '&';
    }
    return url;
}

// Sixteen random bytes become 32 hex digits. None means the random source failed, and the caller
// must then give up the attempt.
std::optional<std::string> new_state() {
    const auto bytes = runtime::random_bytes<16>();
    if (!bytes) {
        return std::nullopt;
    }
    return runtime::hex::encode(*bytes);
}

// Gives the second piece of the first line, so "GET /a?b=1 HTTP/1.1" yields "/a?b=1". A line with
// fewer than two pieces yields "/".
std::string request_target(std::string_view request_bytes) {
    const std::string text = runtime::unicode::decode_lossy(request_bytes);
    const std::string_view line = std::string_view(text).substr(0, text.find('\n'));
    // Split at Unicode white space, skipping empty pieces; the text is valid UTF-8 after the lossy decode.
    int piece = 0;
    std::size_t start = std::string_view::npos;
    // The index runs one step past the last byte, so that a piece reaching the end of the line is
    // closed as well: "GET /a" still yields "/a".
    for (std::size_t i = 0; i <= line.size();) {
        std::size_t length = 1;
        bool space = true;  // the end of the line ends a piece too
        if (i < line.size()) {
            const auto lead = static_cast<unsigned char>(line[i]);
            // The lead byte alone gives the sequence length, which holds only because the lossy
            // decode left no broken sequences; substr and code_point rely on it.
            length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
            space = runtime::unicode::is_white_space(code_point(line.substr(i, length)));
        }
        if (!space && start == std::string_view::npos) {
            start = i;
        } else if (space && start != std::string_view::npos) {
            if (++piece == 2) {
                return std::string(line.substr(start, i - start));
            }
            start = std::string_view::npos;
        }
        i += length;
    }
    return "/";
}

std::optional<CallbackUrl> parse_callback(std::uint16_t port, std::string_view target) {
    // The authority is "localhost:PORT" plus whatever of the target comes before its path, query or fragment.
    const auto rest_at = target.find_first_of("/?#");
    const std::string authority =
        "localhost:" + std::to_string(port) + std::string(target.substr(0, rest_at));
    // With port 5000 the target "80/x" makes "localhost:500080", whose port is out of range, so
    // there is no URL.
    if (!is_authority(authority)) {
        return std::nullopt;
    }
    std::string_view rest = rest_at == std::string_view::npos ? std::string_view() : target.substr(rest_at);
    // The fragment is cut before the query is looked for, so a "?" behind "#" starts no query.
    if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
        rest = rest.substr(0, hash);
    }
    const auto question = rest.find('?');
    CallbackUrl url;
    url.path = std::string(rest.substr(0, question));
    if (url.path.empty()) {
        url.path = "/";
    }
    // The path is compared as sent: only a target that starts with "/" names a path of this server.
    if (rest_at != 0) {
        url.path = "";
    }
    if (question != std::string_view::npos) {
        url.params = parse_form(rest.substr(question + 1));
    }
    return url;
}

std::expected<std::string, OpenIdError> steam_id_from_claimed_id(std::string_view claimed_id,
                                                                 std::string_view identity_prefix) {
    if (!claimed_id.starts_with(identity_prefix)) {
        return std::unexpected(failure(OpenIdError::Kind::malformed_steam_id));
    }
    const auto id = claimed_id.substr(identity_prefix.size());
    // Everything after the prefix must be digits, 10 to 20 of them; even a trailing slash is
    // refused.
    if (id.size() < 10 || id.size() > 20 || !is_digits(id)) {
        return std::unexpected(failure(OpenIdError::Kind::malformed_steam_id));
    }
    return std::string(id);
}

// The order of the checks decides which error is reported. The mode comes first, so an answer such
// as "cancel" is reported with the mode received and not as a broken callback. The id returned is
// only a claim until the provider has confirmed the assertion.
std::expected<std::string, OpenIdError> check_assertion(const CallbackUrl& callback,
                                                        const Expected& expected) {
    const Params& p = callback.params;
    const std::string* mode = find(p, "openid.mode");
    if (mode == nullptr || *mode != "id_res") {
        return std::unexpected(OpenIdError{OpenIdError::Kind::unexpected_mode, std::nullopt,
                                           mode ? std::optional(*mode) : std::nullopt});
    }
    const std::string* state = find(p, "state");
    const std::string* back_to = find(p, "openid.return_to");
    // Both the state parameter and the whole return address must belong to this attempt, which
    // ties the callback to the login URL that was handed out.
    if (callback.path != kCallbackPath || state == nullptr || *state != expected.state ||
        back_to == nullptr || *back_to != return_to(expected.port, expected.state)) {
        return std::unexpected(failure(OpenIdError::Kind::invalid_callback));
    }
    const std::string* op_endpoint = find(p, "openid.op_endpoint");
    const std::string* claimed_id = find(p, "openid.claimed_id");
    const std::string* identity = find(p, "openid.identity");
    // The answer must name the endpoint the user was sent to, and the two identity fields must
    // agree, so that one id is meant throughout.
    if (op_endpoint == nullptr || *op_endpoint != expected.provider.endpoint || claimed_id == nullptr ||
        identity == nullptr || *identity != *claimed_id) {
        return std::unexpected(failure(OpenIdError::Kind::malformed_steam_id));
    }
    auto steam_id = steam_id_from_claimed_id(*claimed_id, expected.provider.identity_prefix);
    if (!steam_id) {
        return steam_id;
    }
    const std::string* signed_list = find(p, "openid.signed");
    const std::string* nonce = find(p, "openid.response_nonce");
    // Only the presence of the signature is tested here; judging its value is left to the
    // provider. An empty nonce is refused because it could not tell one response from another.
    if (signed_list == nullptr || nonce == nullptr || nonce->empty() || find(p, "openid.sig") == nullptr) {
        return std::unexpected(failure(OpenIdError::Kind::bad_signature));
    }
    // The signature vouches only for the fields in the signed list, so a required field missing
    // from it makes the assertion unusable even if its value looks right.
    for (const std::string_view field : kRequiredSigned) {
        if (!lists(*signed_list, field)) {
            return std::unexpected(failure(OpenIdError::Kind::bad_signature));
        }
    }
    return steam_id;
}

std::string check_authentication_body(const Params& params) {
    std::string body;
    for (const auto& [name, value] : params) {
        // The state parameter is this program's own and is left out; the provider gets back just
        // the fields of its protocol.
        if (!name.starts_with("openid.")) {
            continue;
        }
        if (!body.empty()) {
            body.push_back('&');
        }
        // Only the mode changes. The other values go back as received, since the provider checks
        // the signature over them.
        const std::string_view sent =
            name == "openid.mode" ? std::string_view("check_authentication") : value;
        body.append(form_encode(name)).append("=").append(form_encode(sent));
    }
    return body;
}

// True needs at least one "is_valid" line and the value "true" on each of them. "is_valid:true"
// followed by "is_valid:false" is a refusal, and so is a reply without such a line.
bool provider_confirms(std::uint16_t status, std::string_view body) {
    if (status < 200 || status > 299) {
        return false;
    }
    const std::string text = runtime::unicode::decode_lossy(body);
    std::string_view rest(text);
    int confirmations = 0;
    while (!rest.empty()) {
        const auto lf = rest.find('\n');
        const auto line = rest.substr(0, lf);
        // Without a further line feed the rest becomes empty, which ends the loop after this line.
        rest = lf == std::string_view::npos ? std::string_view() : rest.substr(lf + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos || trim_kv(line.substr(0, colon)) != "is_valid") {
            continue;
        }
        if (trim_kv(line.substr(colon + 1)) != "true") {
            return false;
        }
        ++confirmations;
    }
    return confirmations > 0;
}

// Looking up and recording are one insertion under the lock, so of two callers with the same nonce
// exactly one gets true.
bool NonceLedger::accept(std::string_view nonce) {
    std::lock_guard lock(mutex_);
    return seen_.emplace(nonce).second;
}

}  // namespace auth::openid
