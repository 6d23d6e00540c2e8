#pragma once
// The updater's endpoint and public key, read from the application context's "updater" plugin entry.

#include <expected>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "updater/error.h"

namespace updater {

struct Settings {
    std::string endpoint;  // the manifest's URL
    std::string pubkey;    // base64 of the minisign public key file
};

// The first of "endpoints" and "pubkey" from the plugin entry; settings error when either is missing, the
// endpoint is not https, or the key does not parse.
[[nodiscard]] std::expected<Settings, UpdaterError> settings_from(const nlohmann::ordered_json& entry);

// Replacements that only a test build applies (see the updater plugin): a manifest URL on a loopback host
// and a key. A URL that is not loopback is ignored, and so is the key that would come with it.
struct TestOverride {
    std::optional<std::string> endpoint;
    std::optional<std::string> pubkey;
};
[[nodiscard]] Settings with_test_override(Settings settings, const TestOverride& test_override);

}  // namespace updater
