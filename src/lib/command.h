#pragma once
// What a command body gives back, and the services every body may use. A body never answers the page
// itself: it returns an Answer, and the dispatcher turns that into exactly one reply.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace platform {
class Autostart;
class Opener;
}  // namespace platform
namespace steam_api {
struct Web;
}
namespace keychain {
class KeyStore;
}
namespace metadata {
class RegionCache;
}
namespace runtime {
class Runtime;
}

namespace lib {

// A rejection: `text` goes to the page as a JSON string. When `record` holds a code, the dispatcher writes
// it to the error log under the command's module text (a row without a module text never records).
struct Failure {
    std::string text;
    std::optional<std::string> record;
};

// Framework refusals (arguments, state) and validation refusals: never recorded.
[[nodiscard]] inline Failure refusal(std::string text) {
    return Failure{std::move(text), std::nullopt};
}
// A module's failure: rejected with its code text, and that code recorded.
[[nodiscard]] inline Failure module_failure(std::string code) {
    std::string recorded = code;
    return Failure{std::move(code), std::move(recorded)};
}

using Answer = std::expected<nlohmann::ordered_json, Failure>;

// Appends (code, module) to the error log; never fails towards its caller.
using Recorder = std::function<void(std::string_view code, std::string_view module)>;

// Built once by the composition root; outlives every call and every task.
class AppHandle;

struct Services {
    Recorder record;
    platform::Opener* opener = nullptr;
    platform::Autostart* autostart = nullptr;
    // Steam Web API and store requests: the process's HTTP client and base addresses.
    const steam_api::Web* steam_web = nullptr;
    // The key store that morvaine_api::api_key reads the Steam Web API key from.
    const keychain::KeyStore* key_store = nullptr;
    // The user's store country, remembered for a day across price refreshes.
    metadata::RegionCache* region_cache = nullptr;
    // Arms the game-mode quit timer; unset in a core that runs without one.
    std::function<void(AppHandle&)> quit_timer = {};
    // Runs the background components, error reports and blocking scans; null in a core that runs without
    // one.
    runtime::Runtime* runtime = nullptr;
};

}  // namespace lib
