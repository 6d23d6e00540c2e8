#pragma once
// The page's commands over the Steam client's debugging link: the opt-in switch and its status, starting
// the client, resuming and pausing updates, and the download queue.

#include <chrono>
#include <string>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"
#include "steam_cdp/link.h"

namespace runtime {
class Endpoints;
class HttpClient;
class Invocation;
namespace children {
class Reaper;
}
}  // namespace runtime

namespace steam_cdp {

struct Deps {
    // Asks the debugging endpoint for its targets (no user agent, a short limit).
    runtime::HttpClient& http;
    // Holds the debugging endpoint's origin.
    const runtime::Endpoints& endpoints;
    // Reaps the started Steam client, which nobody waits for.
    runtime::children::Reaper& reaper;
    // The program that starts the Steam client; empty: the platform's own.
    std::string steam_program{};
    // Limit of one WebSocket exchange.
    std::chrono::milliseconds exchange_limit{5'000};
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

[[nodiscard]] Link link(const Deps& deps);

// db. {enabled, marker, connected, steamRunning}; never rejects. Off: no network and no marker write.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_direct_status(Deps deps,
                                                                          runtime::Invocation call);
// db, enabled. The marker first, then the setting; null, or the marker's failure, or "db_error".
[[nodiscard]] runtime::Answer steam_direct_set(runtime::Invocation& call);
// Starts the Steam client without waiting for it; null, "steam_not_installed" or "steam_io_error".
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_restart(Deps deps, runtime::Invocation call);
// db, appIds. Resumes the updates in the Steam client; null.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_update_start(Deps deps, runtime::Invocation call);
// db, appId. Pauses the update in the Steam client; null.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_update_pause(Deps deps, runtime::Invocation call);
// db. The download queue, read strictly and written in the records' order.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> steam_downloads_get(Deps deps,
                                                                          runtime::Invocation call);

}  // namespace steam_cdp
