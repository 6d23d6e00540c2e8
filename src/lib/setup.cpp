#include "lib/setup.h"

#include <algorithm>
#include <filesystem>
#include <memory>

#include "account/account.h"
#include "account/features.h"
#include "account/refresh_task.h"
#include "auth/api_key.h"
#include "auth/openid.h"
#include "commands/quit_timer.h"
#include "context/identity.h"
#include "db/db.h"
#include "db/identity.h"
#include "error_log/error_log.h"
#include "error_log/upload.h"
#include "keychain/key_store.h"
#include "morvaine_api/api_key.h"
#include "platform/os.h"
#include "platform/paths.h"
#include "play_sync/background_task.h"
#include "runtime/async.h"
#include "runtime/managed_state.h"
#include "settings/commands.h"
#include "settings/store.h"
#include "steam_api/web.h"
#include "steam_local/installed.h"

namespace lib {

namespace {

// The error log runs only with the installation's identity; without it the log stays off for this run.
void start_error_log(db::Db& db, const std::filesystem::path& app_data, AppHandle& app,
                     const Services& services) {
    const auto identity = db::client_identity(db);
    if (!identity) {
        return;
    }
    error_log::Options options;
    options.app_data_dir = app_data;
    options.client_id = identity->client_id;
    options.app_version = std::string(context::version);
    options.os = std::string(platform::os_name());
    options.uploader = error_log::uploader(app, services);
    error_log::init(std::move(options));
}

// The process-wide account states, one each, and the Steam Web API key read once: a stored key is written
// back, which keeps the key store item current. Key-store failures here are ignored.
void start_key_cache(AppHandle& app, const Services& services) {
    if (services.key_store == nullptr) {
        return;
    }
    auto cache = std::make_shared<morvaine_api::ApiKeyCache>(*services.key_store);
    app.states().manage(cache);
    app.states().manage(std::make_shared<auth::openid::NonceLedger>());
    if (const auto key = morvaine_api::api_key(*cache); key && *key) {
        (void)auth::store_api_key(*services.key_store, *cache, **key);
    }
}

// The cached account's features when a device token is stored, else none; no event at start-up.
std::shared_ptr<account::FeatureList> publish_cached_features(AppHandle& app, const Services& services,
                                                              db::Db& db) {
    auto features = std::make_shared<account::FeatureList>();
    if (services.key_store != nullptr && account::device_token(*services.key_store)) {
        if (auto cached = account::cached_account(db)) {
            (void)features->set(std::move(cached->features));
        }
    }
    app.states().manage(features);
    return features;
}

// The background work in start order: the play-sync pass and the account refresh where the Steam web
// plumbing and the key store exist, then the quit timer that open_steam_game arms through `services`.
void add_background_work(AppHandle& app, Services& services, runtime::ComponentList& components,
                         const std::shared_ptr<db::Db>& db,
                         const std::shared_ptr<account::FeatureList>& features) {
    if (services.runtime == nullptr) {
        return;
    }
    runtime::Runtime& runtime = *services.runtime;
    const auto key_cache = app.states().get<morvaine_api::ApiKeyCache>();
    if (services.steam_web != nullptr && services.key_store != nullptr && key_cache) {
        const morvaine_api::Client client(services.steam_web->http, services.steam_web->endpoints);
        components.add(play_sync::background_task(
            runtime, db, key_cache, client, [] { return steam_local::installed_games(); }, services.record));
        components.add(account::refresh_task(runtime, app, db, *services.key_store, features, client));
    }
    auto& quit_timer = components.add(std::make_unique<commands::QuitTimer>(runtime, app));
    services.quit_timer = [&quit_timer](AppHandle&) { quit_timer.arm(); };
}

}  // namespace

bool started_in_background(std::span<const std::string> args) {
    return std::any_of(args.begin(), args.end(),
                       [](const std::string& a) { return a == background_argument; });
}

std::expected<void, std::string> setup(AppHandle& app, std::span<const std::string> args, Services& services,
                                       runtime::ComponentList& components, const TrayStep& tray) {
    const auto app_data = platform::app_data_dir(app.identifier());
    if (!app_data) {
        return std::unexpected("app data dir: " +
                               std::string(platform::path_error_message(app_data.error())));
    }
    std::error_code error;
    std::filesystem::create_directories(*app_data, error);
    if (error) {
        return std::unexpected("cannot create " + app_data->string() + ": " + error.message());
    }
    // Opens or creates the file, runs the schema, the add-column steps and the one-time migrations.
    auto db = db::open(*app_data);
    if (!db) {
        return std::unexpected("database: " + db.error().message());
    }
    start_error_log(**db, *app_data, app, services);
    // From here on the connection is reached only through the managed Db's lock.
    std::shared_ptr<db::Db> managed = *db;
    app.states().manage(managed);
    start_key_cache(app, services);

    if (tray) {
        if (auto made = tray(); !made) {
            return std::unexpected("tray: " + made.error());
        }
    }

    // A failed read counts as false.
    if (services.autostart != nullptr) {
        const bool launch = settings::get_bool(*managed, "launch_at_login", false).value_or(false);
        const settings::Recorder record =
            services.record ? services.record : [](std::string_view, std::string_view) {};
        settings::apply_launch_at_login(*services.autostart, launch, record);
    }

    if (!started_in_background(args)) {
        app.show_main_window();
    }

    app.states().manage(std::make_shared<account::PendingSignIn>());
    const auto features = publish_cached_features(app, services, *managed);
    add_background_work(app, services, components, managed, features);
    components.start();
    return {};
}

Services production_services(platform::Opener& opener, platform::Autostart& autostart) {
    return Services{[](std::string_view code, std::string_view module) { error_log::record(code, module); },
                    &opener, &autostart};
}

}  // namespace lib
