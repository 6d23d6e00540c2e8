#pragma once
// The one table of outside parties' base addresses. Each base can be replaced through the environment
// variable LUMENHAVEN_<NAME>_URL, but only by a loopback address (test peers on this machine); any other
// value is ignored so that the environment cannot redirect the program's traffic (and its keys) elsewhere.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace runtime {

enum class Endpoint {
    steam_api,           // Steam Web API, including the store browse service
    steam_store,         // store pages, store search, app details
    steam_media,         // community images
    steam_assets,        // store item assets and the image CDN
    steam_openid,        // OpenID provider
    product_api,         // the product's own web service
    speed_test,          // download endpoint of the speed test
    battlenet_version,   // Battle.net version service (domain; callers put the region label in front)
    battlenet_art,       // Battle.net box-art host
    achievement_points,  // achievement-points community site
    steam_debug,         // the local Steam client's debugging endpoint (plain http on this machine)
    product_web,         // the product's web pages (poll links)
    steam_community,     // Steam community pages (profiles, guides, stats)
    achievement_guides,  // achievement-guide site
};

inline constexpr std::size_t kEndpointCount = 14;

// "STEAM_API", "PRODUCT_API", ...: the <NAME> of the override variable.
[[nodiscard]] std::string_view endpoint_name(Endpoint endpoint);
// The built-in base address, never with a trailing "/": an https origin, sometimes with a path, except for
// the Steam client's debugging endpoint, which is on this machine.
[[nodiscard]] std::string_view default_base(Endpoint endpoint);
// "LUMENHAVEN_STEAM_API_URL" and so on.
[[nodiscard]] std::string override_variable(Endpoint endpoint);

class Endpoints {
  public:
    using EnvLookup = std::function<std::optional<std::string>(const std::string& name)>;

    // Reads the overrides once, through `lookup`; later changes to the environment have no effect.
    [[nodiscard]] static Endpoints from(const EnvLookup& lookup);
    [[nodiscard]] static Endpoints from_environment();

    // The base address without a trailing "/".
    [[nodiscard]] const std::string& base(Endpoint endpoint) const;
    // base(endpoint) joined with `path` by exactly one "/".
    [[nodiscard]] std::string url(Endpoint endpoint, std::string_view path) const;

  private:
    std::array<std::string, kEndpointCount> bases_;
};

}  // namespace runtime
