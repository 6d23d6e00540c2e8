// remote_status and remote_set_enabled.

#include <nlohmann/json.hpp>

#include "db/db.h"
#include "remote/commands.h"
#include "remote/lifecycle.h"
#include "remote/remote.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/invocation.h"
#include "runtime/command/managed_state.h"
#include "settings/store.h"

namespace remote {

namespace {

using runtime::Answer;

// One refusal for both database troubles of remote_set_enabled, no database state and a failed
// write, so the caller can't tell them apart.
runtime::Failure db_failure() {
    return runtime::refusal("db_error");
}

// The saved wish, not whether a server runs. Without a database state it answers false; the check
// before && also keeps the dereference valid.
bool stored_enabled(const Remote& remote) {
    const auto db = remote.deps().app.states().get<db::Db>();
    return db && settings::get_bool_or_default(*db, "remote_enabled");
}

}  // namespace

boost::asio::awaitable<Answer> remote_status(runtime::Invocation call) {
    auto remote = call.state<Remote>("remote");
    if (!remote) {
        co_return std::unexpected(std::move(remote.error()));
    }
    Remote& r = **remote;
    // Can be true while "running" is false: remote_set_enabled saves the setting before it starts
    // the server and does not take it back when the start fails.
    const bool enabled = stored_enabled(r);
    // Read under the server lock, so a call made during a start or a stop answers after it.
    auto server = co_await r.server.lock();
    const std::optional<RemoteRunning>& running = *server;
    nlohmann::ordered_json out;
    out["enabled"] = enabled;
    out["running"] = running.has_value();
    out["port"] = running ? nlohmann::ordered_json(running->port) : nlohmann::ordered_json(nullptr);
    out["addresses"] = local_addresses(r);
    out["connected"] = r.connected->load();
    const auto error = r.last_error();
    out["error"] = error ? nlohmann::ordered_json(*error) : nlohmann::ordered_json(nullptr);
    co_return out;
}

boost::asio::awaitable<Answer> remote_set_enabled(runtime::Invocation call) {
    auto read = runtime::inputs(call.state<Remote>("remote"), call.boolean("enabled"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto [remote, enabled] = std::move(*read);
    const RemoteDeps& deps = remote->deps();
    const auto db = deps.app.states().get<db::Db>();
    // Saved before the server is touched, so a failed write leaves a running server as it was.
    if (!db || !settings::set(*db, "remote_enabled", enabled ? "1" : "0", db::unix_now(deps.clock))) {
        co_return std::unexpected(db_failure());
    }
    if (enabled) {
        auto started = co_await start_server(*remote);
        if (!started) {
            co_return std::unexpected(runtime::refusal(std::move(started.error())));
        }
        co_return nullptr;
    }
    {
        // Held until stop_server returns, so a status call made meanwhile waits and then sees the
        // server gone.
        auto server = co_await remote->server.lock();
        std::optional<RemoteRunning>& slot = *server;
        if (slot) {
            RemoteRunning running = std::move(*slot);
            // A moved-from optional still holds a value; without the reset, remote_status would go
            // on reporting a running server.
            slot.reset();
            stop_server(std::move(running));
        }
    }
    {
        // Runs even when no server was running, so switching off also drops a pending pairing. No
        // co_await happens while this thread mutex is held.
        std::lock_guard lock(remote->pairing->mutex);
        remote->pairing->pending.reset();
    }
    remote->set_last_error(std::nullopt);
    co_return nullptr;
}

}  // namespace remote
