#pragma once
// The composition root's long-lived objects as a test owns them: an error log to read, a recording
// opener, a quiet login item, a small runtime, an HTTP client whose base addresses are loopback (a closed
// port unless the test passes its fakes' table), an in-memory key store and the account's shared states.

#include <atomic>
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

class TestObjects {
  public:
    explicit TestObjects(runtime::Endpoints table = unreachable_endpoints());
    // Stops the runtime first: tasks that start-up spawned use everything below it.
    ~TestObjects();
    TestObjects(const TestObjects&) = delete;
    TestObjects& operator=(const TestObjects&) = delete;

    // References into this object; `replacement` stands in for the quiet login item when given.
    [[nodiscard]] lib::LongLived long_lived(platform::Autostart* replacement = nullptr);
    // The Steam Web API key as api_key_set leaves it: in the key store and in the process's cache.
    void store_api_key(const std::string& key) {
        keys.put("steam-api-key", key);
        morvaine_api::set_cached_api_key(key_cache, runtime::Secret(key));
    }
    // lib::setup over these objects; the background work it starts stays in `components`.
    [[nodiscard]] std::expected<std::vector<runtime::CommandRow>, std::string> setup(
        runtime::AppHandle& app, std::span<const std::string> args, const lib::TrayStep& tray = {},
        platform::Autostart* replacement = nullptr);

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
    morvaine_api::ApiKeyCache key_cache{keys.store};
    metadata::RegionCache region_cache;
    account::FeatureList features;
    auth::openid::NonceLedger nonces;
    std::atomic<int> quit_timers{0};
    std::shared_ptr<FakeNotifier> notifier = std::make_shared<FakeNotifier>();
    // Over the recording notifier and opener, recording into `log`.
    std::shared_ptr<const update_watch::Notifications> notifications;
    // Idle once the destructor has stopped the runtime.
    runtime::ComponentList components;
};

}  // namespace test_support
