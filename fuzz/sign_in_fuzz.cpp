// Feeds arbitrary bytes to the sign-in callback's readers, as the local server receives them: the request's
// target, the callback URL and its form, the assertion checks, and the provider's key-value answer. Besides
// crashes and sanitizer reports it checks that an accepted assertion gives a Steam id of digits only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "auth/openid.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    constexpr std::uint16_t kPort = 41500;
    const auth::openid::Expected expected{kPort, "state",
                                          auth::openid::provider_at("https://steamcommunity.com/openid")};
    if (const auto callback = auth::openid::parse_callback(kPort, auth::openid::request_target(bytes))) {
        (void)auth::openid::check_authentication_body(callback->params);
        if (const auto steam_id = auth::openid::check_assertion(*callback, expected);
            steam_id &&
            (steam_id->empty() || steam_id->find_first_not_of("0123456789") != std::string::npos)) {
            std::abort();
        }
    }
    (void)auth::openid::parse_form(bytes);
    (void)auth::openid::provider_confirms(200, bytes);
    return 0;
}
