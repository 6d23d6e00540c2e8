/*
 * Turns the shared long-lived objects into the narrower deps record that each module takes. The
 * builders don't depend on an order of calls; some use another's result, as auth, play_sync and
 * polls do with product_deps. Where a module needs an action rather than an object, such as a scan
 * or a feature check, its record gets a lambda that runs later. Those lambdas hold long-lived
 * objects by reference, which is why the objects must outlive the records.
 */
#include "lib/module_deps.h"

#include "account/features.h"
#include "gamepads/presence.h"
#include "lighting/feature.h"
#include "platform/battlenet.h"
#include "platform/net_interfaces.h"
#include "platform/running_steam_game.h"
#include "remote/producers.h"
#include "runtime/async/async.h"
#include "settings/lighting_config.h"
#include "settings/store.h"
#include "steam_api/web.h"
#include "steam_local/installed.h"
#include "steam_local/steam_dir.h"

namespace lib {

morvaine_api::ProductDeps product_deps(const LongLived& objects) {
    return morvaine_api::product_deps(objects.web, objects.key_store, objects.key_cache, objects.runtime);
}

desktop::Deps desktop_deps(const LongLived& objects) {
    return desktop::Deps{objects.opener, objects.runtime, objects.web.endpoints, objects.start_quit_timer};
}

settings::Deps settings_deps(const LongLived& objects) {
    return settings::Deps{objects.autostart};
}

backgrounds::Deps backgrounds_deps(const LongLived& objects) {
    return backgrounds::Deps{objects.opener, objects.runtime};
}

library::Deps library_deps(const LongLived& objects) {
    return library::Deps{objects.web, objects.key_cache};
}

metadata::Deps metadata_deps(const LongLived& objects) {
    return metadata::Deps{objects.web, objects.key_cache, objects.region_cache};
}

account::Deps account_deps(const LongLived& objects) {
    return account::Deps{objects.web, {objects.key_store, objects.runtime}, objects.features};
}

auth::Deps auth_deps(const LongLived& objects) {
    return auth::Deps{product_deps(objects), objects.nonces, objects.tasks};
}

play_sync::Deps play_sync_deps(const LongLived& objects) {
    return play_sync::Deps{product_deps(objects), objects.record};
}

battlenet::Deps battlenet_deps(const LongLived& objects) {
    // The Battle.net places are looked up while the record is built, and the record carries that
    // result.
    return battlenet::Deps{objects.runtime,    objects.web.http, objects.web.endpoints,
                           objects.opener,     objects.reaper,   platform::battlenet_places(),
                           std::string("wine")};
}

steam_cdp::Deps steam_cdp_deps(const LongLived& objects) {
    return steam_cdp::Deps{objects.web.http, objects.web.endpoints, objects.reaper};
}

steam_local::Deps steam_local_deps(const LongLived& objects) {
    return steam_local::Deps{objects.runtime};
}

group::Deps group_deps(const LongLived& objects) {
    return group::Deps{objects.web, objects.key_cache, objects.runtime, objects.opener};
}

namespace {

// The Steam folder's installed games, scanned on the blocking pool's scan lane.
boost::asio::awaitable<std::vector<steam_local::InstalledSteamGame>> scan_installed(
    runtime::Runtime& runtime) {
    // The coroutine keeps only a reference to the runtime, so the runtime must live until the scan
    // has answered. The job itself captures nothing.
    co_return co_await runtime.run_scan([] { return steam_local::installed_games(); });
}

}  // namespace

friends_playing::Deps friends_playing_deps(const LongLived& objects) {
    // The scan lambda binds the runtime itself, not `objects`, so it doesn't need the LongLived
    // record to stay in place. Each call makes a new coroutine.
    return friends_playing::Deps{objects.web, objects.key_cache, objects.region_cache,
                                 morvaine_api::Client(objects.web.http, objects.web.endpoints),
                                 [&runtime = objects.runtime] { return scan_installed(runtime); }};
}

speed_test::Deps speed_test_deps(const LongLived& objects) {
    return speed_test::Deps{objects.web.http, objects.web.endpoints, runtime::system_clock()};
}

crowdsource::Deps crowdsource_deps(const LongLived& objects) {
    return crowdsource::Deps{morvaine_api::Client(objects.web.http, objects.web.endpoints), objects.key_cache,
                             [&runtime = objects.runtime] { return scan_installed(runtime); }};
}

downloads::Deps downloads_deps(const LongLived& objects) {
    return downloads::Deps{morvaine_api::Client(objects.web.http, objects.web.endpoints), objects.key_cache};
}

polls::Deps polls_deps(const LongLived& objects) {
    return polls::Deps{product_deps(objects)};
}

gamepads::Deps gamepads_deps(const LongLived& objects) {
    return gamepads::Deps{objects.gamepads};
}

lighting::Deps lighting_deps(const LongLived& objects) {
    // A function rather than a bool: the feature list is read at each call, so a change to it
    // shows the next time the gate is asked.
    return lighting::Deps{[&features = objects.features] {
                              return lighting::feature_enabled(account::enabled_features(features));
                          },
                          objects.runtime, objects.web.http};
}

lighting::manager::ProgramDeps lighting_manager_deps(const LongLived& objects, std::shared_ptr<db::Db> db) {
    // `db` is passed here and copied into read_config before the last line moves it into the
    // record. Moved any earlier, it would reach them as an empty pointer.
    auto work = lighting::manager::auto_palette_work(db, objects.web.http, objects.runtime);
    // The lambda's own shared copy of `db` keeps the database alive as long as the function
    // exists. Of the lighting record built here only the gate is kept, and the configuration is
    // read anew at each call.
    auto read_config = [db, gate = lighting_deps(objects).gate] {
        return settings::lighting_config(*db, gate);
    };
    return lighting::manager::ProgramDeps{std::move(db), std::move(read_config),
                                          lighting::manager::PaletteDeps{objects.runtime, std::move(work)},
                                          lighting::manager::null_opener()};
}

namespace {

// Stands in where no responder was given (core tests): every announcement fails with this text.
class NoMdns final : public platform::MdnsProvider {
  public:
    std::expected<std::unique_ptr<platform::MdnsResponder>, std::string> make_responder() override {
        return std::unexpected(std::string("no mDNS responder in this build"));
    }
};

}  // namespace

remote::RemoteDeps remote_deps(const LongLived& objects, runtime::AppHandle& app) {
    // Static so that it outlives this call: the provider chosen below is used after the function
    // has returned.
    static NoMdns no_mdns;  // stateless
    // The three lambdas at the end run when the remote server calls them, not while the record is
    // built. A failed interface query gives an empty list. The last lambda holds `objects` and
    // `app` by reference, so here the LongLived record itself must stay in place, unlike for the
    // scans above.
    return remote::RemoteDeps{
        app,
        objects.runtime,
        objects.key_store,
        objects.record,
        objects.mdns != nullptr ? *objects.mdns : no_mdns,
        runtime::system_clock(),
        remote::ListenOptions{objects.remote_bind_address},
        [] { return settings::default_machine_name(); },
        [] { return platform::ipv4_interfaces().value_or(std::vector<platform::Ipv4Interface>{}); },
        [&objects, &app](remote::Producers channels) {
            // Built inside the lambda, so the clock, the Battle.net folder and the art address are
            // fetched at launch.
            const remote::ProducerDeps producers{
                objects.runtime,
                app,
                runtime::system_clock(),
                objects.web.http,
                objects.web.endpoints,
                battlenet::ScanPlaces{platform::battlenet_places().agent_dir,
                                      objects.web.endpoints.base(runtime::Endpoint::battlenet_art)},
                []() -> std::optional<std::filesystem::path> {
                    // A found folder is moved out; any other outcome becomes nullopt, so the
                    // reason for it is dropped here.
                    auto dir = steam_local::steam_dir();
                    return dir ? std::optional(std::move(*dir)) : std::nullopt;
                },
                [] { return platform::running_steam_app(); },
            };
            // `channels` came in by value, so it can be moved on without touching the caller's
            // object.
            remote::launch_producers(producers, std::move(channels));
        },
    };
}

}  // namespace lib
