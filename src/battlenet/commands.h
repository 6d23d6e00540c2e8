#pragma once
// The page's Battle.net commands: the installed games with their update state, the running game, and
// opening a game in the launcher.

#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "platform/battlenet.h"
#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace platform {
class Opener;
}
namespace runtime {
class Endpoints;
class HttpClient;
class Invocation;
class Runtime;
}  // namespace runtime
namespace runtime::children {
class Reaper;
}

namespace battlenet {

class VersionCache;

struct Deps {
    // Runs the scans, the opener and the launcher start off the main thread.
    runtime::Runtime& runtime;
    runtime::HttpClient& http;
    // The version service and the box-art host.
    const runtime::Endpoints& endpoints;
    platform::Opener& opener;
    runtime::children::Reaper& reaper;
    platform::BattlenetPlaces places;
    std::string wine_program = "wine";
};

// Everything `deps` refers to outlives the rows. The rows read the managed VersionCache.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

[[nodiscard]] boost::asio::awaitable<runtime::Answer> battlenet_games_get(Deps deps,
                                                                          runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> battlenet_running_get(Deps deps,
                                                                            runtime::Invocation call);
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_battlenet_game(Deps deps,
                                                                          runtime::Invocation call);

}  // namespace battlenet
