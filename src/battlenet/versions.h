#pragma once
// The latest build configuration of each installed game from the version service, and which games have
// an update waiting. Lookups never fail upward: any failure is a game without an update, remembered like
// a success.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/asio/awaitable.hpp>

#include "battlenet/games.h"
#include "battlenet/version_cache.h"

namespace runtime {
class HttpClient;
class Runtime;
}  // namespace runtime

namespace battlenet {

inline constexpr std::chrono::seconds kVersionRequestLimit{10};

struct VersionService {
    runtime::HttpClient& http;
    // The service's base address; the region becomes the first label of its host.
    std::string base;
    VersionCache& cache;
};

// "<scheme>://<region>.<host>/v2/products/<uid>/versions" with the uid as one encoded path segment. None
// unless the region is 1 to 63 of [A-Za-z0-9-] and the uid is [A-Za-z0-9_.-]+ other than "." and ".."
// (texts from a shared file must not move the request to another host or path).
[[nodiscard]] std::optional<std::string> version_url(std::string_view base, std::string_view region,
                                                     std::string_view uid);

// The latest build configuration for (region, uid): fresh from the cache, else looked up and stored. An
// empty region counts as "us".
[[nodiscard]] boost::asio::awaitable<std::optional<std::string>> latest_build(VersionService service,
                                                                              std::string region,
                                                                              std::string uid);

// True when the service names a build configuration, one is installed, and the two differ.
[[nodiscard]] bool update_pending(const std::optional<std::string>& latest, std::string_view installed);

// The installed games (scanned on the blocking pool) with update_pending set, looked up one after another.
[[nodiscard]] boost::asio::awaitable<std::vector<BattlenetGame>> games_with_updates(runtime::Runtime& runtime,
                                                                                    ScanPlaces places,
                                                                                    VersionService service);

// The Battle.net game being played. This build has no list of running processes to match the install
// folders against, so it is always none.
[[nodiscard]] std::optional<std::string> running_game(const ScanPlaces& places);

}  // namespace battlenet
