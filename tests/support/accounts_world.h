#pragma once
// One application's accounts side against loopback fakes: a database in a private home, an in-memory key
// store, fakes of the product service, Steam and the OpenID provider, the real HTTP client and dispatcher,
// the managed states that start-up would create and the long-lived objects that the shell would own.

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "account/features.h"
#include "auth/openid.h"
#include "db/db.h"
#include "lib/command_table.h"
#include "metadata/region.h"
#include "morvaine_api/api_key.h"
#include "morvaine_api/product_deps.h"
#include "runtime/async/async.h"
#include "runtime/async/reaper.h"
#include "runtime/async/task_group.h"
#include "runtime/command/dispatcher.h"
#include "runtime/http/http_client.h"
#include "support/curl_global.h"
#include "support/fake_app.h"
#include "support/fake_clock.h"
#include "support/fake_opener.h"
#include "support/fake_openid.h"
#include "support/fake_product.h"
#include "support/fake_secret_store.h"
#include "support/fake_steam.h"
#include "support/io_thread.h"
#include "support/temp_home.h"
#include "support/test_objects.h"

namespace accounts_test {

inline constexpr const char* kKeyAccount = "steam-api-key";
inline constexpr const char* kTokenAccount = "device-token";

class World {
  public:
    World() {
        auto opened = db::open(home.data_home() / "app", clock);
        EXPECT_TRUE(opened);
        db = *opened;
        app.states().manage(db);
        app.states().manage(pending);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Dispatches one page call and waits for its answer.
    test_support::CallProbe::Reply call(const std::string& name, const std::string& args = "{}") {
        test_support::CallProbe probe;
        dispatcher.dispatch(probe.call(name, args));
        auto reply = probe.wait();
        EXPECT_TRUE(reply) << name << " was never answered";
        return reply.value_or(test_support::CallProbe::Reply{false, "<none>"});
    }

    [[nodiscard]] morvaine_api::ProductDeps product_deps() {
        return morvaine_api::product_deps(web, keys.store, *cache, runtime);
    }
    // `over` replaces the Steam web plumbing and `on` the runtime (a task loop's own HTTP client and
    // runtime).
    [[nodiscard]] lib::LongLived long_lived(const steam_api::Web* over = nullptr,
                                            runtime::Runtime* on = nullptr) {
        return lib::LongLived{[this](std::string_view c, std::string_view m) { log(c, m); },
                              {},
                              opener,
                              autostart,
                              on != nullptr ? *on : runtime,
                              over != nullptr ? *over : web,
                              keys.store,
                              *cache,
                              region_cache,
                              *features,
                              *nonces,
                              [] {},
                              reaper,
                              tasks,
                              nullptr};
    }

    test_support::TempHome home;
    test_support::FakeClock clock;
    std::shared_ptr<db::Db> db;
    test_support::MemoryKeys keys;
    test_support::FakeProduct product;
    test_support::FakeSteam steam;
    test_support::FakeOpenId openid;
    runtime::Endpoints endpoints =
        runtime::Endpoints::from([p = product.base_url(), s = steam.server().url(),
                                  o = openid.base()](const std::string& name) -> std::optional<std::string> {
            if (name == "LUMENHAVEN_PRODUCT_API_URL") {
                return p;
            }
            if (name == "LUMENHAVEN_STEAM_OPENID_URL") {
                return o;
            }
            if (name.starts_with("LUMENHAVEN_STEAM_")) {
                return s;
            }
            return std::nullopt;
        });
    std::shared_ptr<account::FeatureList> features = std::make_shared<account::FeatureList>();
    std::shared_ptr<account::PendingSignIn> pending = std::make_shared<account::PendingSignIn>();
    std::shared_ptr<auth::openid::NonceLedger> nonces = std::make_shared<auth::openid::NonceLedger>();
    test_support::FakeApp app;
    test_support::RecordLog log;
    test_support::FakeOpener opener;
    test_support::QuietAutostart autostart;
    metadata::RegionCache region_cache;
    // The contexts come before every object whose threads complete onto them.
    test_support::IoThread io;
    runtime::Runtime runtime{test_support::small_runtime()};
    std::shared_ptr<morvaine_api::ApiKeyCache> cache =
        std::make_shared<morvaine_api::ApiKeyCache>(keys.store, runtime);
    runtime::children::Reaper reaper{runtime};
    runtime::TaskGroup tasks{runtime};
    runtime::HttpClient http;
    steam_api::Web web{http, endpoints};
    runtime::Dispatcher dispatcher{lib::command_rows(long_lived()), app, long_lived().record, io.executor()};
    // Ends the io thread, the runtime and the HTTP client (whose thread completes onto both contexts),
    // then both contexts, while everything their handlers reach is still there.
    test_support::IoThread::Running running = io.start({runtime, http});
};

// A GetPlayerSummaries reply with one player (none for an empty id).
inline std::string players_reply(const std::string& steam_id) {
    if (steam_id.empty()) {
        return R"({"response":{"players":[]}})";
    }
    return R"({"response":{"players":[{"steamid":")" + steam_id +
           R"(","personaname":"Gordon","avatarfull":"https://avatars.example/g.jpg","communityvisibilitystate":3,"profilestate":1}]}})";
}

}  // namespace accounts_test
