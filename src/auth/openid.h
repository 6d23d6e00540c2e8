#pragma once
// The Steam sign-in's OpenID 2.0 side as functions over plain data: the login URL, reading the callback
// request, and the checks of the provider's positive assertion. The checks bind the assertion to this very
// attempt: the callback path, an unguessable state that must come back unchanged, return_to equal to the
// listener's own address, the configured provider and its identity space, a signature that covers every
// field we rely on, a nonce used once, and the provider's own confirmation.

#include <cstdint>
#include <expected>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "auth/error.h"

namespace auth::openid {

inline constexpr std::string_view kCallbackPath = "/auth/callback";
inline constexpr std::string_view kNsUri = "http://specs.openid.net/auth/2.0";
inline constexpr std::string_view kIdentifierSelect = "http://specs.openid.net/auth/2.0/identifier_select";
// Fields the provider's signature must cover for the assertion to mean anything to us.
inline constexpr std::string_view kRequiredSigned[] = {"op_endpoint", "claimed_id",     "identity",
                                                       "return_to",   "response_nonce", "assoc_handle"};

// Decoded query parameters; a name given twice keeps its last value.
using Params = std::map<std::string, std::string, std::less<>>;

// The provider as configured: login endpoint and the prefix of the identifiers it vouches for.
struct Provider {
    std::string endpoint;         // e.g. https://steamcommunity.com/openid/login
    std::string identity_prefix;  // e.g. https://steamcommunity.com/openid/id/
};
// The provider under an OpenID base address (the endpoints table's entry).
[[nodiscard]] Provider provider_at(std::string_view openid_base);

// application/x-www-form-urlencoded serialization: A-Z a-z 0-9 * - . _ kept, space as "+", other bytes %XX.
[[nodiscard]] std::string form_encode(std::string_view value);
// The reverse: "+" as space, valid %XX as bytes, invalid UTF-8 replaced by U+FFFD.
[[nodiscard]] std::string form_decode(std::string_view value);
// Splits at "&", skips empty pieces, splits each at its first "=" and decodes both sides.
[[nodiscard]] Params parse_form(std::string_view query);

// http://localhost:PORT/auth/callback?state=STATE
[[nodiscard]] std::string return_to(std::uint16_t port, std::string_view state);
// http://localhost:PORT/
[[nodiscard]] std::string realm(std::uint16_t port);
// The provider's login URL for one attempt: ns, mode, return_to, realm, identity, claimed_id in this order.
[[nodiscard]] std::string login_url(const Provider& provider, std::uint16_t port, std::string_view state);
// 128 random bits as 32 lower-case hexadecimal digits; none when the system's random source fails.
[[nodiscard]] std::optional<std::string> new_state();

// The target of a raw request: the second white-space separated piece of its first line, "/" when there is
// none. The bytes are decoded lossily first.
[[nodiscard]] std::string request_target(std::string_view request_bytes);

struct CallbackUrl {
    std::string path;
    Params params;
};
// Reads "http://localhost:PORT" followed by the target as a URL. A target that does not start with "/", "?"
// or "#" runs into the authority; when that no longer forms one (a port that is not a number below 65536,
// a host with characters no host may have) the URL is invalid.
[[nodiscard]] std::optional<CallbackUrl> parse_callback(std::uint16_t port, std::string_view target);

// What this attempt expects of its callback.
struct Expected {
    std::uint16_t port = 0;
    std::string state;
    Provider provider;
};

// The local checks, in order: mode "id_res" (unexpected_mode); path, state and return_to of this attempt
// (invalid_callback); op_endpoint, claimed_id in the provider's identity space and equal to identity
// (malformed_steam_id); signed list covering the required fields and a nonce present (bad_signature).
// Gives the Steam id.
[[nodiscard]] std::expected<std::string, OpenIdError> check_assertion(const CallbackUrl& callback,
                                                                      const Expected& expected);

// The Steam id of a claimed identifier: the provider's prefix followed by 10 to 20 ASCII digits.
[[nodiscard]] std::expected<std::string, OpenIdError> steam_id_from_claimed_id(
    std::string_view claimed_id, std::string_view identity_prefix);

// The body of the check_authentication request: the openid.* parameters only, with the mode replaced.
[[nodiscard]] std::string check_authentication_body(const Params& params);
// The provider's answer: a 2xx status and a key-value body in which every is_valid line says "true" and at
// least one exists.
[[nodiscard]] bool provider_confirms(std::uint16_t status, std::string_view body);

// Response nonces accepted in this process; each is accepted once. One per process, owned by the
// application.
class NonceLedger {
  public:
    // True the first time a nonce is offered, false for a repeat.
    [[nodiscard]] bool accept(std::string_view nonce);

  private:
    std::mutex mutex_;  // guards seen_
    std::set<std::string, std::less<>> seen_;
};

}  // namespace auth::openid
