#pragma once
// The long-lived objects that the modules' deps records refer to. The shell owns them for the running
// program (tests own their own); lib::setup builds every module's deps record from them.

#include <functional>
#include <memory>
#include <string>

#include "error_log/error_log.h"
#include "runtime/command/command.h"

namespace account {
class FeatureList;
}
namespace auth::openid {
class NonceLedger;
}
namespace gamepads {
class Presence;
}
namespace keychain {
class KeyStore;
}
namespace metadata {
class RegionCache;
}
namespace morvaine_api {
class ApiKeyCache;
}
namespace platform {
class Autostart;
class MdnsProvider;
class Opener;
}  // namespace platform
namespace runtime {
class Runtime;
class TaskGroup;
namespace children {
class Reaper;
}
}  // namespace runtime
namespace steam_api {
struct Web;
}
namespace update_watch {
struct Notifications;
}

namespace lib {

// Everything here outlives the rows and tasks built from it.
struct LongLived {
    // The process's error log.
    runtime::Recorder record;
    // Hands a recorded error to the product service; empty: errors are only written.
    error_log::Uploader report_error;
    platform::Opener& opener;
    platform::Autostart& autostart;
    // Runs the background work, the page's async calls and the blocking work.
    runtime::Runtime& runtime;
    // The HTTP client and base addresses of every outside call (Steam, the product service, Battle.net,
    // the speed test, art).
    const steam_api::Web& web;
    // The key store that holds the Steam Web API key and the device token.
    const keychain::KeyStore& key_store;
    morvaine_api::ApiKeyCache& key_cache;
    metadata::RegionCache& region_cache;
    // The product account's features, filled at start-up from the cached account.
    account::FeatureList& features;
    auth::openid::NonceLedger& nonces;
    // Arms the game-mode quit timer; lib::setup sets it once the timer exists.
    std::function<void()> start_quit_timer;
    // Takes over started programs that nobody waits for (the Battle.net launcher, the Steam client).
    runtime::children::Reaper& reaper;
    // Owns the tasks that outlive the call or event that started them: sign-in callback servers, error
    // reports. The exit stops and waits for it with the other components.
    runtime::TaskGroup& tasks;
    // Desktop notifications and the opener of their links, shared with the notification threads.
    std::shared_ptr<const update_watch::Notifications> notifications;
    // Announces the remote server on the local network; null: the server runs without an announcement.
    platform::MdnsProvider* mdns = nullptr;
    // The remote server's listening address: every interface in the program, loopback in tests.
    std::string remote_bind_address = "0.0.0.0";
    // Whether a controller may be connected; lib::setup sets it as it starts the controller watch.
    std::shared_ptr<gamepads::Presence> gamepads = nullptr;
};

}  // namespace lib
