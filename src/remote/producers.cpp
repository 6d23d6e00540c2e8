/*
 * Wires up and spawns the three producer tasks. The now-playing task publishes on its watch, and
 * the achievements and lighting tasks each get a receiver of that same watch, so a game change
 * reaches them through it. The callbacks built here run later, inside the task, and therefore own
 * copies of nearly all they use.
 */
#include "remote/producers.h"

#include "battlenet/versions.h"
#include "db/db.h"
#include "remote/achievements/feed.h"
#include "remote/lighting_state/lighting_state.h"
#include "remote/now_playing/now_playing.h"
#include "runtime/async/async.h"
#include "runtime/command/app_handle.h"
#include "runtime/command/managed_state.h"
#include "runtime/http/endpoints.h"

namespace remote {

namespace {

now_playing::Deps now_playing_deps(const ProducerDeps& deps) {
    auto probe = [places = deps.battlenet, steam = deps.steam_running] {
        // The inner callback borrows places from the probe, which is enough because it is needed
        // only during this call.
        return now_playing::running_candidate(steam, [&places] { return battlenet::running_game(places); });
    };
    // The app is held by reference and must outlive the task. The image base address is read once,
    // at launch.
    auto details = [&app = deps.app, places = deps.battlenet, steam_dir = deps.steam_dir,
                    assets = deps.endpoints.base(runtime::Endpoint::steam_assets)](
                       const now_playing::Candidate& candidate) {
        if (candidate.source == NowPlayingSource::battlenet) {
            return now_playing::battlenet_details(battlenet::installed_games(places), candidate.id);
        }
        // Looked up on every call, and the shared pointer is held until steam_details returns,
        // since SteamDeps carries only a raw pointer.
        const auto db = app.states().get<db::Db>();
        return now_playing::steam_details(now_playing::SteamDeps{db.get(), steam_dir, assets}, candidate.id);
    };
    return now_playing::Deps{deps.runtime, deps.clock, std::move(probe), std::move(details),
                             now_playing::kTick};
}

}  // namespace

// The receivers are copied for the earlier tasks and moved only into the last one that needs them;
// a task added after it would get moved-from receivers.
void launch_producers(const ProducerDeps& deps, Producers channels) {
    runtime::TaskGroup& tasks = channels.tasks;
    // The group refuses a producer only once it has stopped, and that ends the server they feed: a watch
    // without its producer closes holding its first value, which is all a stopping server needs.
    (void)tasks.spawn(
        now_playing::run(now_playing_deps(deps), std::move(channels.now_playing), channels.shutdown));
    (void)tasks.spawn(achievements::run(
        achievements::FeedDeps{deps.runtime, deps.app,
                               achievements::WebAccess{deps.http, deps.endpoints, deps.clock}, deps.steam_dir,
                               achievements::kPoll},
        std::move(channels.achievements), channels.now_playing_seen, channels.shutdown));
    (void)tasks.spawn(lighting_state::run(
        lighting_state::Deps{deps.runtime, lighting_state::compute_state, lighting_state::kPause},
        std::move(channels.lighting), std::move(channels.now_playing_seen), std::move(channels.shutdown)));
}

}  // namespace remote
