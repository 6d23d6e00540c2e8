#pragma once
// The media thread of one start. This build has no media player to drive: the thread lets go of its
// inputs and ends, so media commands from phones fail as unavailable and the media channels close holding
// "no player".

#include <memory>
#include <optional>

#include "remote/messages/types.h"
#include "runtime/channel.h"
#include "runtime/watch.h"

namespace remote::server {

struct MediaInputs {
    std::shared_ptr<runtime::Channel<MediaCommand>> commands;
    runtime::WatchSender<std::optional<MediaState>> media;
    runtime::WatchSender<std::optional<MediaArt>> media_art;
    runtime::WatchReceiver<bool> shutdown;
};

// Starts the thread "remote-media"; a thread that cannot be started is ignored (its inputs are dropped the
// same way).
void start_media_thread(MediaInputs inputs);

}  // namespace remote::server
