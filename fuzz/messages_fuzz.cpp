// Feeds arbitrary text to the readers of a phone's WebSocket messages: the first message (pair or hello)
// and a paired client's requests with their lighting and media commands. Besides crashes and sanitizer
// reports it checks that the reply echoing the request's rid is always JSON.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "remote/messages/messages.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    (void)remote::read_client_msg(text);
    const auto request = remote::read_remote_request(text);
    switch (remote::request_kind(request.type)) {
        case remote::RequestKind::ping:
            (void)remote::ping_time(request);
            break;
        case remote::RequestKind::lighting:
            (void)remote::read_lighting_command(request);
            break;
        case remote::RequestKind::media:
            (void)remote::read_media_command(request);
            break;
        case remote::RequestKind::unknown:
            break;
    }
    if (!nlohmann::json::accept(remote::write_reply(request.rid, "unknown_type"))) {
        std::abort();
    }
    return 0;
}
