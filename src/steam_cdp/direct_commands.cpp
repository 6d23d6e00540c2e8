// The opt-in switch, its status and starting the Steam client.
#include "platform/process.h"
#include "platform/steam_program.h"
#include "runtime/async/reaper.h"
#include "runtime/command/invocation.h"
#include "settings/error.h"
#include "settings/store.h"
#include "steam_cdp/commands.h"
#include "steam_cdp/gate.h"
#include "steam_cdp/marker.h"

namespace steam_cdp {

boost::asio::awaitable<runtime::Answer> steam_direct_status(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    bool connected = false;
    // Read once, so the answer rests on one value even if the setting changes while the target
    // list is awaited.
    const bool enabled = direct_enabled(**db);
    if (enabled) {
        // The user may have deleted the marker by hand; a failed repair shows as marker false.
        if (!marker_exists()) {
            [[maybe_unused]] const auto repaired = set_marker(true);
        }
        // find_target takes the link by reference, so it is kept in a local that lasts through the
        // await.
        const Link debug_link = link(deps);
        // Connected means that the list named a shared context with a WebSocket URL; no WebSocket
        // is opened to test it.
        connected = (co_await find_target(debug_link)).has_value();
    }
    // The marker is looked up again here because the repair above may have just created it.
    co_return nlohmann::ordered_json{
        {"enabled", enabled}, {"marker", marker_exists()}, {"connected", connected}, {"steamRunning", false}};
}

// Both inputs are read before anything is changed, so a missing database or a bad argument leaves
// the marker and the setting as they were.
runtime::Answer steam_direct_set(runtime::Invocation& call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.boolean("enabled"));
    if (!read) {
        return std::unexpected(std::move(read.error()));
    }
    const auto& [db, enabled] = *read;
    // A marker failure returns before the setting is touched, so the switch is not stored as on
    // when its marker could not be created.
    if (auto changed = set_marker(enabled); !changed) {
        return std::unexpected(failure(changed.error()));
    }
    // The marker change stays when the setting cannot be written: the next status repairs or reports it.
    if (!settings::set(*db, kSettingKey, enabled ? "1" : "0", db::unix_now(db->clock()))) {
        call.record("db_error", settings::kModule);
        return std::unexpected(runtime::refusal("db_error"));
    }
    return nullptr;
}

// Success means that the process was spawned, not that the client is up or its debugging endpoint
// answers; steam_direct_status tells that. The directory is looked up even when deps.steam_program
// is given, so a missing installation yields steam_not_installed in either case.
boost::asio::awaitable<runtime::Answer> steam_restart(Deps deps, runtime::Invocation /*call*/) {
    const auto dir = steam_dir();
    if (!dir) {
        co_return std::unexpected(failure(dir.error()));
    }
    platform::process::Command command;
    command.argv = {deps.steam_program.empty() ? platform::steam_program(*dir) : deps.steam_program};
    command.in = platform::process::Stream::inherit;
    command.out = platform::process::Stream::inherit;
    command.err = platform::process::Stream::inherit;
    if (auto started = platform::process::spawn_detached(command, deps.reaper); !started) {
        co_return std::unexpected(failure(SteamCdpError::io_error(started.error())));
    }
    co_return nullptr;
}

}  // namespace steam_cdp
