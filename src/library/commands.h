#pragma once
// The Library tab's commands: the signed-in user's owned games and the first-seen dates.

#include <boost/asio/awaitable.hpp>

#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace library {

// db, forceRefresh: boolean. {"games","fetched_at","source"}; failures reject with library::error_code.
[[nodiscard]] boost::asio::awaitable<lib::Answer> library_get(lib::Invocation call);
// db. [{"app_id","first_seen"},...] in table order; any failure is "db_error".
[[nodiscard]] lib::Answer games_first_seen_get(lib::Invocation& call);

}  // namespace library
