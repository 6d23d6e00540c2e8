#include "lib/setup.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "account/account.h"
#include "account/features.h"
#include "account/refresh_task.h"
#include "battlenet/version_cache.h"
#include "context/identity.h"
#include "db/db.h"
#include "db/identity.h"
#include "desktop/quit_timer.h"
#include "error_log/error_log.h"
#include "gamepads/presence.h"
#include "gamepads/watcher.h"
#include "lib/command_table.h"
#include "lib/module_deps.h"
#include "platform/gamepads.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "play_sync/background_task.h"
#include "polls/watcher.h"
#include "remote/remote.h"
#include "remote/server_component.h"
#include "runtime/async/async.h"
#include "runtime/command/managed_state.h"
#include "settings/commands.h"
#include "settings/store.h"
#include "steam_local/installed.h"
#include "update_watch/watcher.h"

namespace lib {

namespace {

// The error log runs only with the installation's identity; without it the log stays off for this run.
void start_error_log(db::Db& db, const std::filesystem::path& app_data, const LongLived& objects) {
    const auto identity = db::client_identity(db);
    if (!identity) {
        return;
    }
    error_log::Options options;
    options.app_data_dir = app_data;
    options.client_id = identity->client_id;
    options.app_version = std::string(context::kVersion);
    options.os = std::string(platform::os_name());
    options.uploader = objects.report_error;
    error_log::init(std::move(options));
}

// The cached account's features when a device token is stored, else none; no event at start-up.
void publish_cached_features(const LongLived& objects, db::Db& db, bool device_token) {
    if (device_token) {
        if (auto cached = account::cached_account(db)) {
            (void)objects.features.set(std::move(cached->features));
        }
    }
}

// The update watch over the managed version cache, with its art in the program's cache folder.
std::unique_ptr<runtime::Periodic> update_watch_task(runtime::AppHandle& app, const LongLived& objects,
                                                     const std::shared_ptr<db::Db>& db,
                                                     update_watch::NotificationThreads& notifications) {
    auto versions = std::make_shared<battlenet::VersionCache>(runtime::system_clock());
    app.states().manage(versions);
    std::optional<std::filesystem::path> cache_dir;
    if (auto dir = platform::app_cache_dir(app.identifier())) {
        cache_dir = std::move(*dir);
    }
    update_watch::WatchDeps deps{battlenet_deps(objects),
                                 std::move(versions),
                                 notifications,
                                 std::move(cache_dir),
                                 objects.record ? objects.record : [](std::string_view, std::string_view) {},
                                 app.identifier(),
                                 [] { return steam_local::installed_games(); }};
    return update_watch::spawn_watcher(db, std::move(deps));
}

// The background work in start order: the update notifications, the update watch that shows them, the
// play-sync pass, the account refresh, the poll watch (which shows its notices the same way), then the quit
// timer, which `objects.start_quit_timer` arms from then on.
void add_background_work(runtime::AppHandle& app, LongLived& objects, runtime::ComponentList& components,
                         const std::shared_ptr<db::Db>& db) {
    auto& notifications =
        components.add(std::make_unique<update_watch::NotificationThreads>(objects.notifications));
    components.add(update_watch_task(app, objects, db, notifications));
    components.add(play_sync::background_task(db, play_sync_deps(objects),
                                              [] { return steam_local::installed_games(); }));
    components.add(account::refresh_task(objects.runtime, app, db, account_deps(objects)));
    components.add(polls::spawn_watcher(
        db, polls::WatchDeps{product_deps(objects), notifications, app.identifier(),
                             [] { return steam_local::installed_games(); }, runtime::system_clock()}));
    auto& quit_timer = components.add(std::make_unique<desktop::QuitTimer>(objects.runtime, app));
    objects.start_quit_timer = [&quit_timer] { quit_timer.arm(); };
}

// The controller watch, which tells the page when a pad comes or goes; the commands read its presence.
void add_gamepad_watch(runtime::AppHandle& app, LongLived& objects, runtime::ComponentList& components) {
    objects.gamepads = std::make_shared<gamepads::Presence>();
    components.add(std::make_unique<gamepads::Watcher>(
        platform::watch_gamepads, objects.gamepads,
        [&app](bool present) { app.emit(gamepads::kPresenceEvent, present ? "true" : "false"); },
        objects.record));
}

// Makes and manages Remote; the server starts with the other background work when remote_enabled is on (a
// failed read counts as off), and the exit stops it and waits for its tasks within the exit's bound.
void add_remote(runtime::AppHandle& app, const LongLived& objects, runtime::ComponentList& components,
                db::Db& db) {
    auto managed = std::make_shared<remote::Remote>(remote_deps(objects, app));
    app.states().manage(managed);
    const bool enabled = settings::get_bool_or_default(db, "remote_enabled");
    components.add(std::make_unique<remote::ServerComponent>(std::move(managed), enabled));
}

}  // namespace

bool started_in_background(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == kBackgroundArgument; });
}

std::expected<std::vector<runtime::CommandRow>, std::string> setup(
    runtime::AppHandle& app, std::span<const std::string> args, LongLived& objects,
    runtime::ComponentList& components, StartReadsResult reads, const TrayStep& tray) {
    if (!reads) {
        return std::unexpected(std::move(reads.error()));
    }
    start_error_log(*reads->db, reads->app_data, objects);
    // From here on the connection is reached only through the managed Db's lock.
    std::shared_ptr<db::Db> managed = reads->db;
    app.states().manage(managed);

    if (tray) {
        if (auto made = tray(); !made) {
            return std::unexpected("tray: " + made.error());
        }
    }

    // A failed read counts as false.
    const bool launch = settings::get_bool_or_default(*managed, "launch_at_login");
    const runtime::Recorder record =
        objects.record ? objects.record : [](std::string_view, std::string_view) {};
    settings::apply_launch_at_login(objects.autostart, launch, record);

    if (!started_in_background(args)) {
        app.show_main_window();
    }

    app.states().manage(std::make_shared<account::PendingSignIn>());
    app.states().manage(std::make_shared<crowdsource::LookupPermits>());
    app.states().manage(std::make_shared<friends_playing::ReportCache>());
    publish_cached_features(objects, *managed, reads->device_token);
    add_background_work(app, objects, components, managed);
    add_gamepad_watch(app, objects, components);
    // The lighting thread starts here; its component goes last, so the exit stops it first.
    auto lighting = lighting::manager::spawn(lighting_manager_deps(objects, managed));
    if (!lighting) {
        return std::unexpected(std::move(lighting.error()));
    }
    app.states().manage(lighting->handle);
    add_remote(app, objects, components, *managed);
    components.add(std::move(lighting->thread));
    components.start();
    return command_rows(objects);
}

}  // namespace lib
