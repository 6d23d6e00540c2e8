// The pairing procedure on a connection: request checks, the code check, the new device and its token.

#include "remote/server/pair.h"

#include <algorithm>
#include <array>

#include "remote/server/websocket.h"
#include "runtime/text/unicode.h"

namespace remote::server {

namespace {

namespace asio = boost::asio;

constexpr std::array<std::string_view, 3> kPlatforms{"ios", "android", "desktop"};

// Sends the error message and then, whether or not that went out, the 4403 close with the same text.
asio::awaitable<void> refuse(WebSocket& ws, std::string_view code, const RemoteServerDeps& deps) {
    auto answer = send_server_msg(ws, ErrorMsg{std::string(code)});
    (void)co_await std::move(answer);
    auto closing = send_frame(ws, close_code::kPairingRefused, code, deps.options.close_bound);
    co_await std::move(closing);
}

}  // namespace

// Returns the name to store, or nullopt when the platform is not listed exactly as spelled above
// or the name is blank.
std::optional<std::string> pair_request_name(std::string_view device_name, std::string_view platform) {
    if (std::find(kPlatforms.begin(), kPlatforms.end(), platform) == kPlatforms.end()) {
        return std::nullopt;
    }
    const std::string_view trimmed = runtime::unicode::trim(device_name);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    // Cut after trimming, so surrounding whitespace does not use up the length allowance.
    return std::string(runtime::unicode::first_characters(trimmed, kDeviceNameMax));
}

// Runs the steps in order: request fields, code, new device, token message. A returned device id
// lets the caller start a session; on nullopt the caller only drops the connection, so each
// refusal sends its own close frame before returning.
asio::awaitable<std::optional<std::string>> pair_on_connection(WebSocket& ws, const PairMsg& message,
                                                               const RemoteServerDeps& deps) {
    // Done before the code check, so a malformed request never reaches the pairing state.
    auto name = pair_request_name(message.device_name, message.platform);
    if (!name) {
        auto closing = send_frame(ws, close_code::kBadPairRequest.code, close_code::kBadPairRequest.reason,
                                  deps.options.close_bound);
        co_await std::move(closing);
        co_return std::nullopt;
    }
    // Uses the monotonic clock, so a change of the wall clock does not disturb any timing in the
    // check.
    const auto check = pairing::check_code(*deps.pairing, message.code, deps.clock->monotonic_now());
    if (check != pairing::CodeCheck::accepted) {
        auto refusing = refuse(ws, pairing::code_check_text(check), deps);
        co_await std::move(refusing);
        co_return std::nullopt;
    }
    // Reached only with an accepted code; a device is not issued for any other result.
    auto issued = deps.store->issue(std::move(*name), message.platform);
    if (!issued) {
        auto refusing = refuse(ws, client_error::kPairStoreFailed, deps);
        co_await std::move(refusing);
        co_return std::nullopt;
    }
    auto paired = send_server_msg(ws, PairedMsg{issued->device_id, issued->token});
    // The session depends on the token message going out. The device has been issued by now, and a
    // failed send does not withdraw it here.
    if (!co_await std::move(paired)) {
        co_return std::nullopt;
    }
    // The message above took its own copy of the id, so it can be moved out here.
    co_return std::move(issued->device_id);
}

}  // namespace remote::server
