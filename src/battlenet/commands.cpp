/*
 * Connects the page's commands to the scan, version and launch code. Each row starts a coroutine
 * that gathers its inputs, moves the slow work off the main thread and turns the outcome into
 * JSON. The list and the running-game probe share scan_places, so both look at the same agent
 * folder. Opening a game is the one command here that reports a module error of its own, as a code
 * text.
 */
#include "battlenet/commands.h"

#include <nlohmann/json.hpp>

#include "battlenet/launch.h"
#include "battlenet/services.h"
#include "runtime/async/async.h"
#include "runtime/command/invocation.h"
#include "runtime/http/endpoints.h"

namespace battlenet {

ScanPlaces scan_places(const Deps& deps) {
    return ScanPlaces{deps.places.agent_dir, deps.endpoints.base(runtime::Endpoint::battlenet_art)};
}

VersionService version_service(const Deps& deps, VersionCache& cache) {
    return VersionService{deps.http, deps.endpoints.base(runtime::Endpoint::battlenet_version), cache};
}

std::vector<runtime::CommandRow> commands(const Deps& deps) {
    using runtime::Invocation;
    // Each lambda keeps its own copy of deps, so the Deps passed in may go away, but the objects
    // its references name may not.
    return {
        runtime::async_row("battlenet_games_get", "BattlenetGame[]", runtime::kNeverRecorded, {},
                           [deps](Invocation call) { return battlenet_games_get(deps, std::move(call)); }),
        runtime::async_row("battlenet_running_get", "string | null", runtime::kNeverRecorded, {},
                           [deps](Invocation call) { return battlenet_running_get(deps, std::move(call)); }),
        runtime::async_row(
            "open_battlenet_game", "null", kModule,
            {{"uid", runtime::ArgType::text}, runtime::enum_arg<GameAction>("action", kGameActionNames)},
            [deps](Invocation call) { return open_battlenet_game(deps, std::move(call)); }),
    };
}

boost::asio::awaitable<runtime::Answer> battlenet_games_get(Deps deps, runtime::Invocation call) {
    const auto cache = call.state<VersionCache>("version_cache");
    if (!cache) {
        co_return std::unexpected(cache.error());
    }
    auto places = scan_places(deps);
    auto service = version_service(deps, **cache);
    const auto games = co_await games_with_updates(deps.runtime, std::move(places), std::move(service));
    co_return to_json(games);
}

boost::asio::awaitable<runtime::Answer> battlenet_running_get(Deps deps, runtime::Invocation /*call*/) {
    // A probe that throws answers like one that finds nothing, so the page gets null and no error.
    // The empty optional is spelled out because both returns of the lambda need the same type.
    auto probe = [places = scan_places(deps)] {
        try {
            return running_game(places);
        } catch (...) {
            return std::optional<std::string>{};
        }
    };
    const auto running = co_await deps.runtime.run_blocking(std::move(probe));
    co_return running ? nlohmann::ordered_json(*running) : nlohmann::ordered_json(nullptr);
}

// The launcher's page starts a process and "play" waits for the opener: both stay off the main thread.
boost::asio::awaitable<runtime::Answer> open_battlenet_game(Deps deps, runtime::Invocation call) {
    const auto inputs =
        runtime::inputs(call.text("uid"), call.enumeration<GameAction>("action", kGameActionNames));
    if (!inputs) {
        co_return std::unexpected(inputs.error());
    }
    // The bindings are named again in the capture below, so the job owns the uid text.
    auto [uid, action] = *inputs;
    // deps is captured by reference and lives in this coroutine's frame, which must stay until the
    // job ends; it does so while the coroutine is suspended on the await below.
    auto open = [&deps, uid = std::move(uid), action = action](const std::stop_token& stop) {
        // Built inside the job because the stop token exists only once the job runs.
        const Launcher launcher{deps.opener, deps.reaper, deps.places, deps.wine_program, stop};
        return runtime::unless_stopped(open_game(launcher, uid, action), stop);
    };
    const auto opened = co_await deps.runtime.run_blocking(std::move(open));
    if (!opened) {
        // The page receives the code itself, so a uid of "a-b" is rejected with
        // "battlenet_bad_uid".
        co_return std::unexpected(runtime::module_failure(std::string(error_code(opened.error()))));
    }
    co_return nullptr;
}

}  // namespace battlenet
