// remote_pair_start, remote_pair_cancel, remote_devices_list and remote_device_remove. None of them records
// anything in the error log.

#include <nlohmann/json.hpp>

#include "db/db.h"
#include "remote/commands.h"
#include "remote/lifecycle.h"
#include "remote/remote.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/invocation.h"
#include "runtime/command/managed_state.h"
#include "runtime/text/percent_encoding.h"

namespace remote {

namespace {

using runtime::Answer;

// May be null when no database is managed, so callers check it before use.
std::shared_ptr<db::Db> database(const Remote& remote) {
    return remote.deps().app.states().get<db::Db>();
}

// A device never seen gets an explicit null for lastSeenAt, so the key is present either way.
nlohmann::ordered_json device_json(const pairing::PairedDevice& device) {
    nlohmann::ordered_json out;
    out["id"] = device.id;
    out["name"] = device.name;
    out["platform"] = device.platform;
    out["pairedAt"] = device.paired_at;
    out["lastSeenAt"] =
        device.last_seen_at ? nlohmann::ordered_json(*device.last_seen_at) : nlohmann::ordered_json(nullptr);
    return out;
}

}  // namespace

// Only the name is percent-encoded. The other parts go in as they stand and must already be fit
// for a URL. Two addresses A and B give "a=A,B"; an empty list gives an empty "a=".
std::string pairing_link(const LinkParts& parts) {
    std::string addresses;
    for (const auto& address : parts.addresses) {
        addresses += (addresses.empty() ? "" : ",") + address;
    }
    return "lumenhaven-remote://pair?v=1&id=" + parts.host_id +
           "&n=" + runtime::percent_encoding::encode_component(parts.name) + "&a=" + addresses +
           "&p=" + std::to_string(parts.port) + "&f=" + parts.fingerprint + "&c=" + parts.code;
}

boost::asio::awaitable<Answer> remote_pair_start(runtime::Invocation call) {
    auto remote = call.state<Remote>("remote");
    if (!remote) {
        co_return std::unexpected(std::move(remote.error()));
    }
    Remote& r = **remote;
    // The guard is held until the coroutine ends, so the server cannot be stopped or replaced
    // while the link is built from running. Taking it before the pairing mutex follows the lock
    // order set in Remote.
    auto server = co_await r.server.lock();
    const std::optional<RemoteRunning>& running = *server;
    if (!running) {
        co_return std::unexpected(runtime::refusal("remote_off"));
    }
    // Expiry is counted on the monotonic clock, so the time later given to check_code must come
    // from that clock too.
    auto pending = pairing::new_pending_pair(r.deps().clock.monotonic_now(), r.deps().random_source);
    if (!pending) {
        // The pending pairing, if any, stays as it was.
        co_return std::unexpected(runtime::refusal("pair_code_failed"));
    }
    // Copied out now, because the pending pairing is moved into the slot before the link is built.
    const std::string code = pending->code;
    {
        std::lock_guard lock(r.pairing->mutex);
        // Replaces any earlier pairing together with its failures: the old code stops working and
        // the count starts again from none.
        r.pairing->pending = std::move(*pending);
    }
    nlohmann::ordered_json out;
    out["url"] = pairing_link(
        {running->host_id, running->name, local_addresses(r), running->port, running->fingerprint, code});
    out["expiresIn"] = pairing::kPairLifetime.count();
    co_return out;
}

// Takes only the pairing mutex, not the server lock, and also succeeds when nothing is pending or
// the server is stopped.
Answer remote_pair_cancel(runtime::Invocation& call) {
    auto remote = call.state<Remote>("remote");
    if (!remote) {
        return std::unexpected(std::move(remote.error()));
    }
    std::lock_guard lock((*remote)->pairing->mutex);
    (*remote)->pairing->pending.reset();
    return nullptr;
}

boost::asio::awaitable<Answer> remote_devices_list(runtime::Invocation call) {
    auto remote = call.state<Remote>("remote");
    if (!remote) {
        co_return std::unexpected(std::move(remote.error()));
    }
    // The database comes from the app's state and not from the running server, so devices can be
    // listed while the server is off.
    const auto db = database(**remote);
    if (!db) {
        co_return std::unexpected(runtime::refusal("db_error"));
    }
    auto devices = pairing::list_devices(*db);
    if (!devices) {
        co_return std::unexpected(runtime::refusal("db_error"));
    }
    // Made an array up front, since a default json value is null and an empty table must give [].
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& device : *devices) {
        out.push_back(device_json(device));
    }
    co_return out;
}

boost::asio::awaitable<Answer> remote_device_remove(runtime::Invocation call) {
    auto read = runtime::inputs(call.state<Remote>("remote"), call.text("id"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto [remote, id] = std::move(*read);
    const auto db = database(*remote);
    // The row goes first and the event follows, so a connection that hears of the removal no
    // longer finds the device stored. When the delete fails no event is sent.
    if (!db || !pairing::delete_device(*db, id)) {
        co_return std::unexpected(runtime::refusal("db_error"));
    }
    // Published even when no row matched; with no connection listening it goes nowhere.
    (void)remote->events.send(id);
    co_return nullptr;
}

}  // namespace remote
