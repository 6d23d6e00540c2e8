// remote_tvs_find and remote_tv_send. Neither writes to the error log; the launch URL holds a device token
// and is never put into a log or an error text.

#include <nlohmann/json.hpp>

#include "db/db.h"
#include "remote/pairing/devices.h"
#include "remote/remote.h"
#include "remote/text_join.h"
#include "remote/tv/tvs.h"
#include "runtime/async/clock.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/invocation.h"
#include "runtime/command/managed_state.h"
#include "runtime/text/percent_encoding.h"

// g++ 12 follows asio's coroutine frame allocator into aligned_alloc once a frame is inlined into a command
// body, but not into the matching member operator delete, and calls the pair mismatched. Both go through
// asio's own recycling allocator; the warning is wrong for this file.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace remote::tv {

namespace {

namespace asio = boost::asio;
using runtime::Answer;

TvConfig config_of(const Remote& remote) {
    if (const auto managed = remote.deps().app.states().get<TvConfig>()) {
        return *managed;
    }
    TvConfig config;
    config.networks = [&remote] { return local_networks(remote.deps().interfaces()); };
    return config;
}

struct ServerCopy {
    std::uint16_t port = 0;
    std::string host_id;
    std::string name;
};

// Deletes the earlier devices of this television's name; each deleted id goes out on the event broadcast so
// that a live session of a replaced television ends.
bool drop_earlier(Remote& remote, db::Db& db, const std::string& name) {
    const auto devices = pairing::list_devices(db);
    if (!devices) {
        return false;
    }
    for (const auto& device : *devices) {
        if (device.platform == "roku" && device.name == name && pairing::delete_device(db, device.id)) {
            (void)remote.events.send(device.id);
        }
    }
    return true;
}

// The launch answer's error code; none for success.
std::optional<std::string_view> launch_failure(const std::optional<TvReply>& reply) {
    if (!reply) {
        return "tv_unreachable";
    }
    if (reply->status >= 200 && reply->status <= 299) {
        return std::nullopt;
    }
    if (reply->status == 403) {
        return "tv_control_off";
    }
    if (reply->status == 404) {
        return "tv_no_channel";
    }
    return "tv_launch_failed";
}

}  // namespace

asio::awaitable<Answer> remote_tvs_find(runtime::Invocation call) {
    auto remote = call.state<Remote>("remote");
    if (!remote) {
        co_return std::unexpected(std::move(remote.error()));
    }
    const TvConfig config = config_of(**remote);
    auto networks = config.networks ? config.networks() : std::vector<LocalNetwork>{};
    const auto tvs = co_await find_tvs(std::move(networks), config.port, config.limit);
    nlohmann::ordered_json out = nlohmann::ordered_json::array();
    for (const auto& tv : tvs) {
        out.push_back(to_json(tv));
    }
    co_return out;
}

asio::awaitable<Answer> remote_tv_send(runtime::Invocation call) {
    auto read = runtime::inputs(call.state<Remote>("remote"), call.text("ip"), call.text("name"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto [remote_ptr, ip, name] = std::move(*read);
    Remote& remote = *remote_ptr;
    ServerCopy server;
    {
        auto running = co_await remote.server.lock();
        if (!running->has_value()) {
            co_return std::unexpected(runtime::refusal("remote_off"));
        }
        server = ServerCopy{(*running)->port, (*running)->host_id, (*running)->name};
    }
    const auto tv = parse_ipv4(ip);
    if (!tv) {
        co_return std::unexpected(runtime::refusal("tv_bad_address"));
    }
    const TvConfig config = config_of(remote);
    const auto host = address_towards(config.networks ? config.networks() : std::vector<LocalNetwork>{}, *tv);
    if (!host) {
        co_return std::unexpected(runtime::refusal("tv_other_network"));
    }
    const std::string stored_name = device_name(name);
    const auto db = remote.deps().app.states().get<db::Db>();
    if (!db || !drop_earlier(remote, *db, stored_name)) {
        co_return std::unexpected(runtime::refusal("db_error"));
    }
    const pairing::DeviceStore store(db, remote.deps().clock, remote.deps().random_source);
    const auto issued = store.issue(stored_name, "roku");
    if (!issued) {
        co_return std::unexpected(runtime::refusal("db_error"));
    }
    using runtime::percent_encoding::encode_component;
    const TvTarget target{*tv, config.port, config.limit};
    // Carries the device token: never logged, never put into an error text.
    std::string launch =
        join_text("/launch/dev?host=", ipv4_text(*host), "&port=", server.port,
                  "&token=", encode_component(issued->token), "&id=", encode_component(server.host_id),
                  "&name=", encode_component(server.name));
    const auto reply = co_await tv_post(target, std::move(launch));
    if (const auto failure = launch_failure(reply)) {
        if (pairing::delete_device(*db, issued->device_id)) {
            (void)remote.events.send(issued->device_id);
        }
        co_return std::unexpected(runtime::refusal(std::string(*failure)));
    }
    co_return nullptr;
}

std::vector<runtime::CommandRow> commands() {
    using runtime::ArgType;
    using runtime::kNeverRecorded;
    return {
        runtime::async_row("remote_tv_send", "null", kNeverRecorded,
                           {{"ip", ArgType::text}, {"name", ArgType::text}}, remote_tv_send),
        runtime::async_row("remote_tvs_find", "Television[]", kNeverRecorded, {}, remote_tvs_find),
    };
}

}  // namespace remote::tv
