#pragma once
// The friends-playing commands: who of the group or the friends is in a game now, and the report of what
// they played lately. Failures are recorded under "friends_playing"; an unknown scope is refused unrecorded.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "friends_playing/report.h"
#include "morvaine_api/client.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace metadata {
class RegionCache;
}
namespace morvaine_api {
class ApiKeyCache;
}
namespace runtime {
class Invocation;
}
namespace steam_api {
struct Web;
}

namespace friends_playing {

struct Deps {
    const steam_api::Web& web;
    // The Steam Web API key for the friend list and the summaries.
    morvaine_api::ApiKeyCache& key_cache;
    metadata::RegionCache& region_cache;
    // The crowd-sourced sizes of the download column.
    morvaine_api::Client product;
    InstalledSource installed;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// db, scope: text. [{"steam_id","app_id"}...]; "invalid_scope" unless the scope is "group" or "friends".
[[nodiscard]] boost::asio::awaitable<runtime::Answer> friends_playing_presence(Deps deps,
                                                                               runtime::Invocation call);

// db, report cache, lookup permits; scope: text, force: boolean. The FriendsPlayingReport.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> friends_playing_get(Deps deps,
                                                                          runtime::Invocation call);

}  // namespace friends_playing
