// The commands that run a script in the Steam client: resume, pause and the download queue.
#include "runtime/command/invocation.h"
#include "steam_cdp/commands.h"
#include "steam_cdp/downloads.h"
#include "steam_cdp/gate.h"
#include "steam_cdp/scripts.h"

namespace steam_cdp {
namespace {

using ScriptResult = std::expected<nlohmann::json, SteamCdpError>;

// The gate, the template around `body`, the evaluation and the store test, in that order.
boost::asio::awaitable<ScriptResult> run_store_script(const Deps& deps, db::Db& db, std::string body) {
    if (auto gate = require_enabled(db); !gate) {
        co_return std::unexpected(gate.error());
    }
    const Link debug_link = link(deps);
    auto value = co_await evaluate(debug_link, store_script(body));
    if (!value) {
        co_return std::unexpected(value.error());
    }
    co_return check_store_present(std::move(*value));
}

// A command whose script's value does not matter: null once the script ran.
boost::asio::awaitable<runtime::Answer> run_for_effect(const Deps& deps, db::Db& db, std::string body) {
    const auto ran = co_await run_store_script(deps, db, std::move(body));
    if (!ran) {
        co_return std::unexpected(failure(ran.error()));
    }
    co_return nullptr;
}

}  // namespace

boost::asio::awaitable<runtime::Answer> steam_update_start(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.u32_list("appIds"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, app_ids] = *read;
    co_return co_await run_for_effect(deps, *db, update_start_body(app_ids));
}

boost::asio::awaitable<runtime::Answer> steam_update_pause(Deps deps, runtime::Invocation call) {
    auto read = runtime::inputs(call.state<db::Db>("db"), call.u32("appId"));
    if (!read) {
        co_return std::unexpected(std::move(read.error()));
    }
    auto& [db, app_id] = *read;
    co_return co_await run_for_effect(deps, *db, update_pause_body(app_id));
}

boost::asio::awaitable<runtime::Answer> steam_downloads_get(Deps deps, runtime::Invocation call) {
    const auto db = call.state<db::Db>("db");
    if (!db) {
        co_return std::unexpected(db.error());
    }
    const auto value = co_await run_store_script(deps, **db, std::string(kDownloadsScript));
    if (!value) {
        co_return std::unexpected(failure(value.error()));
    }
    const auto downloads = read_downloads(*value);
    if (!downloads) {
        co_return std::unexpected(failure(SteamCdpError{SteamCdpError::Kind::ScriptError}));
    }
    co_return to_json(*downloads);
}

}  // namespace steam_cdp
