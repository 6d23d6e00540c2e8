#pragma once
// The Library tab's commands: the signed-in user's owned games and the first-seen dates.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace morvaine_api {
class ApiKeyCache;
}
namespace runtime {
class Invocation;
}
namespace steam_api {
struct Web;
}

namespace library {

struct Deps {
    const steam_api::Web& web;
    // The Steam Web API key for the owned-games request.
    morvaine_api::ApiKeyCache& key_cache;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db, forceRefresh: boolean. {"games","fetched_at","source"}; failures reject with library::error_code.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> library_get(Deps deps, runtime::Invocation call);
// db. [{"app_id","first_seen"},...] in table order; any failure is "db_error".
[[nodiscard]] runtime::Answer games_first_seen_get(runtime::Invocation& call);

}  // namespace library
