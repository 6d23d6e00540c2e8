#pragma once
// The media side of one start. This build has no media player to drive, so no media thread runs: the inputs
// are let go at once, media commands from phones fail as unavailable and the media channels close holding
// "no player".

#include <memory>
#include <optional>

#include "remote/messages/types.h"
#include "runtime/async/channel.h"
#include "runtime/async/watch.h"

namespace remote::server {

struct MediaInputs {
    std::shared_ptr<runtime::Channel<MediaCommand>> commands;
    runtime::WatchSender<std::optional<MediaState>> media;
    runtime::WatchSender<std::optional<MediaArt>> media_art;
    runtime::WatchReceiver<bool> shutdown;
};

// Closes the command channel and drops the senders, so later sends fail and the watches close.
void release_media(MediaInputs inputs);

}  // namespace remote::server
