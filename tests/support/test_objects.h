#pragma once
// The composition root's long-lived objects as a test owns them: an error log to read, a recording
// opener, a quiet login item, a small runtime, an HTTP client whose base addresses are loopback (a closed
// port unless the test passes its fakes' table), an in-memory key store and the account's shared states;
// and an application handle together with them, for the tests that run start-up over them.

#include <atomic>
#include <chrono>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "account/features.h"
#include "auth/openid.h"
#include "lib/long_lived.h"
#include "lib/setup.h"
#include "metadata/region.h"
#include "morvaine_api/api_key.h"
#include "platform/autostart.h"
#include "runtime/async/async.h"
#include "runtime/async/component.h"
#include "runtime/async/reaper.h"
#include "runtime/async/task_group.h"
#include "runtime/http/endpoints.h"
#include "runtime/http/http_client.h"
#include "steam_api/web.h"
#include "support/fake_app.h"
#include "support/fake_notifier.h"
#include "support/fake_opener.h"
#include "support/fake_secret_store.h"
#include "support/io_thread.h"
#include "update_watch/notify.h"

namespace test_support {

// A login item that always works and is never enabled.
class QuietAutostart final : public platform::Autostart {
  public:
    std::expected<void, std::string> enable() override { return {}; }
    std::expected<void, std::string> disable() override { return {}; }
    std::expected<bool, std::string> is_enabled() override { return false; }
};

// Two io threads and two blocking threads.
[[nodiscard]] runtime::RuntimeOptions small_runtime();

// Every base address on a loopback port that nothing listens on.
[[nodiscard]] runtime::Endpoints unreachable_endpoints();

template <class App>
class StartedApp;

class TestObjects {
  public:
    explicit TestObjects(runtime::Endpoints table = unreachable_endpoints());
    // Ends as the program's exit does: the components stop, last first, while the runtime that their tasks
    // use still runs (one still running after a bound that only guards against a hang fails the test); then
    // the runtime's threads and the HTTP client's, which completes onto it; then the runtime's unrun
    // handlers, while everything below it that start-up's tasks use still exists.
    ~TestObjects();
    TestObjects(const TestObjects&) = delete;
    TestObjects& operator=(const TestObjects&) = delete;

    // The end's threads, earlier; harmless when repeated.
    void join_threads();
    // For a test's io thread, whose context the runtime's and the client's threads complete onto: these
    // objects' threads stop with it, and the runtime's context shuts down beside it.
    [[nodiscard]] IoThread::Reach reach();

    // References into this object; `replacement` stands in for the quiet login item when given.
    [[nodiscard]] lib::LongLived long_lived(platform::Autostart* replacement = nullptr);
    // The Steam Web API key as api_key_set leaves it: in the key store and in the process's cache.
    void store_api_key(const std::string& key) {
        keys.put("steam-api-key", key);
        morvaine_api::set_cached_api_key(key_cache, runtime::Secret(key));
    }

    RecordLog log;
    FakeOpener opener;
    QuietAutostart autostart;
    // The blocking pool that the opener and the image copy run on.
    runtime::Runtime runtime{small_runtime()};
    runtime::children::Reaper reaper{runtime};
    runtime::TaskGroup tasks{runtime};
    runtime::Endpoints endpoints;
    runtime::HttpClient http;
    steam_api::Web web{http, endpoints};
    MemoryKeys keys;
    morvaine_api::ApiKeyCache key_cache{keys.store, runtime};
    metadata::RegionCache region_cache;
    account::FeatureList features;
    auth::openid::NonceLedger nonces;
    std::atomic<int> quit_timers{0};
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    // Over the recording notifier and opener, recording into `log`.
    std::shared_ptr<const update_watch::Notifications> notifications;
    // What setup starts; the destructor stops it.
    runtime::ComponentList components;

  private:
    template <class App>
    friend class StartedApp;

    // lib::setup with `app` over `long_lived`, made from these objects; the background work it starts goes
    // into `components`.
    [[nodiscard]] std::expected<std::vector<runtime::CommandRow>, std::string> setup(
        runtime::AppHandle& app, lib::LongLived& long_lived, std::span<const std::string> args,
        const lib::TrayStep& tray);
};

// An application handle and the test objects that start-up runs over, in the order their ends need: the app
// comes first, so it outlives the components, which emit through it from threads of their own until the
// objects' end stops them. Tests run lib::setup only through this.
template <class App = FakeApp>
class StartedApp {
  public:
    explicit StartedApp(runtime::Endpoints table = unreachable_endpoints()) : objects(std::move(table)) {}

    // lib::setup over `objects`; `replacement` stands in for the quiet login item when given.
    [[nodiscard]] std::expected<std::vector<runtime::CommandRow>, std::string> setup(
        std::span<const std::string> args, const lib::TrayStep& tray = {},
        platform::Autostart* replacement = nullptr) {
        auto long_lived = objects.long_lived(replacement);
        return objects.setup(app, long_lived, args, tray);
    }
    // The same over long-lived objects that the test made from `objects` and changed.
    [[nodiscard]] std::expected<std::vector<runtime::CommandRow>, std::string> setup_over(
        lib::LongLived& long_lived, std::span<const std::string> args) {
        return objects.setup(app, long_lived, args, {});
    }

    App app;
    TestObjects objects;
};

}  // namespace test_support
