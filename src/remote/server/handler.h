#pragma once
// What a paired client's commands reach: lighting is not driven from phones in this build, and media
// commands go to the media thread's queue.

#include <optional>
#include <string_view>

#include "remote/messages/types.h"
#include "runtime/async/channel.h"

namespace remote::server {

// Always "feature_off"; nothing changes.
[[nodiscard]] std::optional<std::string_view> handler_lighting(const LightingCommand& command);
// Queues the command for the media thread; "media_unavailable" when nobody takes commands.
[[nodiscard]] std::optional<std::string_view> handler_media(runtime::Channel<MediaCommand>& commands,
                                                            MediaCommand command);

}  // namespace remote::server
