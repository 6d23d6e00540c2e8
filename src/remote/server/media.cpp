#include "remote/server/media.h"

#include <system_error>
#include <thread>

namespace remote::server {

namespace {

void media_thread(MediaInputs inputs) {
    // Dropping the receiving side: later sends fail, so phones hear "media_unavailable".
    inputs.commands->close();
}

}  // namespace

void start_media_thread(MediaInputs inputs) {
    auto commands = inputs.commands;
    try {
        // Detached: its body ends at once and holds nothing that outlives the inputs it was given.
        std::thread([inputs = std::move(inputs)]() mutable { media_thread(std::move(inputs)); }).detach();
    } catch (const std::system_error&) {
        commands->close();
    }
}

}  // namespace remote::server
