/*
 * Holds the built-in base addresses in a table indexed by enum value and builds an Endpoints
 * object from it, applying loopback overrides on the way. The free functions read the table
 * directly and so show the defaults, while base and url read the object's own copy. That copy is
 * filled once in from and has no setter.
 */
#include "runtime/http/endpoints.h"

#include <cstdlib>

#include "runtime/http/url.h"

namespace runtime {

namespace {

// The views point at string literals, so those handed out by endpoint_name and default_base stay
// valid for the whole run.
struct Row {
    Endpoint endpoint;
    std::string_view name;
    std::string_view base;
};

// Rows are in enum order; index = enum value.
constexpr std::array<Row, kEndpointCount> kTable{{
    {Endpoint::steam_api, "STEAM_API", "https://api.steampowered.com"},
    {Endpoint::steam_store, "STEAM_STORE", "https://store.steampowered.com"},
    {Endpoint::steam_media, "STEAM_MEDIA", "https://cdn.akamai.steamstatic.com"},
    // An origin: each caller adds its own path ("/store_item_assets/" for store art).
    {Endpoint::steam_assets, "STEAM_ASSETS", "https://shared.akamai.steamstatic.com"},
    {Endpoint::steam_openid, "STEAM_OPENID", "https://steamcommunity.com/openid"},
    {Endpoint::product_api, "PRODUCT_API", "https://api.lumenhaven.app"},
    {Endpoint::speed_test, "SPEED_TEST", "https://speed.cloudflare.com"},
    {Endpoint::battlenet_version, "BATTLENET_VERSION", "https://version.battle.net"},
    {Endpoint::battlenet_art, "BATTLENET_ART", "https://blz-contentstack-images.akamaized.net/boxart"},
    {Endpoint::achievement_points, "ACHIEVEMENT_POINTS", "https://steamhunters.com"},
    {Endpoint::steam_debug, "STEAM_DEBUG", "http://127.0.0.1:8080"},
    {Endpoint::product_web, "PRODUCT_WEB", "https://lumenhaven.app"},
    {Endpoint::steam_community, "STEAM_COMMUNITY", "https://steamcommunity.com"},
    {Endpoint::achievement_guides, "ACHIEVEMENT_GUIDES", "https://truesteamachievements.com"},
}};

// Also catches a missing row: with the count raised to 15 and no row added, the last one is
// zero-initialised, and its endpoint 0 differs from index 14.
constexpr bool table_in_enum_order() {
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        if (static_cast<std::size_t>(kTable[i].endpoint) != i) {
            return false;
        }
    }
    return true;
}
static_assert(table_in_enum_order());

// The index is not range checked, so the value must be one of the named enumerators.
const Row& row(Endpoint endpoint) {
    return kTable[static_cast<std::size_t>(endpoint)];
}

// Removes every slash at the end, so "a//" becomes "a" and a text of slashes alone becomes empty.
std::string without_trailing_slashes(std::string text) {
    while (!text.empty() && text.back() == '/') {
        text.pop_back();
    }
    return text;
}

}  // namespace

std::string_view endpoint_name(Endpoint endpoint) {
    return row(endpoint).name;
}

std::string_view default_base(Endpoint endpoint) {
    return row(endpoint).base;
}

// The name column is thus part of the outside interface: changing an entry there renames its
// variable.
std::string override_variable(Endpoint endpoint) {
    return "LUMENHAVEN_" + std::string(endpoint_name(endpoint)) + "_URL";
}

Endpoints Endpoints::from(const EnvLookup& lookup) {
    Endpoints endpoints;
    for (const Row& r : kTable) {
        std::string base(r.base);
        // A variable that is unset or not loopback leaves the built-in base in place, without an
        // error.
        if (const auto value = lookup(override_variable(r.endpoint));
            value && url::is_loopback_base(*value)) {
            base = without_trailing_slashes(*value);
        }
        endpoints.bases_[static_cast<std::size_t>(r.endpoint)] = std::move(base);
    }
    return endpoints;
}

Endpoints Endpoints::from_environment() {
    return from([](const std::string& name) -> std::optional<std::string> {
        // Called once at start-up from the composition root, before other threads touch the environment.
        const char* value = std::getenv(name.c_str());
        // Unset is kept apart from set but empty, which goes on as an empty string for
        // is_loopback_base to judge.
        if (value == nullptr) {
            return std::nullopt;
        }
        return std::string(value);
    });
}

// The reference points into this object and is valid only as long as it is.
const std::string& Endpoints::base(Endpoint endpoint) const {
    return bases_[static_cast<std::size_t>(endpoint)];
}

std::string Endpoints::url(Endpoint endpoint, std::string_view path) const {
    return url::join(base(endpoint), path);
}

}  // namespace runtime
