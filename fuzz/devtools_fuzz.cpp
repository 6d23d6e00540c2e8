// Feeds arbitrary text to the readers of the Steam client's DevTools link: a debugger URL and a message on
// the socket with the evaluation's value taken from it. Besides crashes and sanitizer reports it checks that
// an accepted debugger URL points at a loopback name only.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <variant>

#include "steam_cdp/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto address = steam_cdp::debugger_address(text);
        address && address->host != "127.0.0.1" && address->host != "localhost" && address->host != "::1") {
        std::abort();
    }
    const auto reading = steam_cdp::read_message(text);
    if (const auto* reply = std::get_if<nlohmann::json>(&reading)) {
        (void)steam_cdp::reply_value(*reply);
    }
    return 0;
}
