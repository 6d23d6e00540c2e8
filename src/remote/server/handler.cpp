/*
 * Both functions return nullopt for success and a client error text otherwise; a media success
 * means the command was queued, not carried out.
 */
#include "remote/server/handler.h"

namespace remote::server {

std::optional<std::string_view> handler_lighting(const LightingCommand&) {
    return client_error::kFeatureOff;
}

std::optional<std::string_view> handler_media(runtime::Channel<MediaCommand>& commands,
                                              MediaCommand command) {
    if (!commands.try_send(command)) {
        return client_error::kMediaUnavailable;
    }
    return std::nullopt;
}

}  // namespace remote::server
