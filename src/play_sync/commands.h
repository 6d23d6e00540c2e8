#pragma once
// The page's play-sync commands.

#include <boost/asio/awaitable.hpp>

#include "lib/command.h"
#include "play_sync/sync.h"

namespace lib {
class Invocation;
}

namespace play_sync {

[[nodiscard]] boost::asio::awaitable<lib::Answer> play_sync_run(lib::Invocation call);
[[nodiscard]] boost::asio::awaitable<lib::Answer> machines_list(lib::Invocation call);

}  // namespace play_sync
