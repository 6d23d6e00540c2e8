/*
 * Wires the update watch into one periodic task. spawn_watcher moves the dependencies into shared
 * ownership, derives the art sources from them, and gives the loop a body that builds a PassDeps
 * for each pass and awaits run_pass with it. The callbacks in PassDeps point back into those
 * shared objects.
 */
#include "update_watch/watcher.h"

#include "battlenet/services.h"
#include "battlenet/versions.h"
#include "lighting/palette/library_art.h"
#include "runtime/async/clock.h"
#include "runtime/http/endpoints.h"
#include "update_watch/art/notification_art.h"
#include "update_watch/pass.h"

namespace update_watch {

namespace {

art::ArtDeps art_sources(const WatchDeps& deps) {
    return art::ArtDeps{deps.battlenet.http, deps.battlenet.endpoints.base(runtime::Endpoint::steam_media),
                        deps.cache_dir,
                        [](std::uint32_t app_id) {
                            return lighting::palette::find_library_art(app_id, "library_header.jpg");
                        },
                        std::chrono::milliseconds(10'000)};
}

// The result refers to db and its callbacks capture deps and art by reference, so all three must
// outlive it.
PassDeps pass_tools(db::Db& db, const WatchDeps& deps, const art::ArtDeps& art) {
    return PassDeps{
        db,
        deps.battlenet.runtime,
        deps.steam_scan,
        [&deps] {
            // Scan places and version service are made anew on each call, while the version cache
            // behind deps.versions carries over between passes. The pointer must not be null.
            return battlenet::games_with_updates(deps.battlenet.runtime,
                                                 battlenet::scan_places(deps.battlenet),
                                                 battlenet::version_service(deps.battlenet, *deps.versions));
        },
        [&art](std::uint32_t app_id) { return art::notification_art(art, app_id); },
        [&deps](NotificationRequest request) { deps.notifications.notify(std::move(request)); },
        deps.record,
        deps.app_id,
        runtime::system_clock(),
    };
}

}  // namespace

std::unique_ptr<runtime::Periodic> spawn_watcher(std::shared_ptr<db::Db> db, WatchDeps deps,
                                                 std::chrono::steady_clock::duration first_delay,
                                                 std::chrono::steady_clock::duration period) {
    // Bound to the runtime itself, not to a part of deps, so it stays valid after the move below.
    auto& runtime = deps.battlenet.runtime;
    // Shared by every pass; the loop keeps the body, and so this, for its whole life.
    auto shared = std::make_shared<const WatchDeps>(std::move(deps));
    // Reads from *shared because deps has been moved from by now.
    auto art = std::make_shared<const art::ArtDeps>(art_sources(*shared));
    auto body = [db = std::move(db), shared, art]() -> boost::asio::awaitable<void> {
        // Kept in the coroutine's frame because run_pass takes it by reference and uses it across
        // its waits.
        const PassDeps pass_deps = pass_tools(*db, *shared, *art);
        co_await run_pass(pass_deps);
    };
    return std::make_unique<runtime::Periodic>(
        "update watch", runtime, runtime::Periodic::Schedule{.first_delay = first_delay, .period = period},
        std::move(body));
}

}  // namespace update_watch
