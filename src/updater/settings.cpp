/*
 * Takes the endpoint and public key from JSON, refusing unusable ones with a settings error, and
 * can then swap in test values that pass checks of their own.
 */
#include "updater/settings.h"

#include "runtime/http/url.h"
#include "updater/minisign.h"

namespace updater {

std::expected<Settings, UpdaterError> settings_from(const nlohmann::ordered_json& entry) {
    const auto fail = [](std::string detail) {
        return std::unexpected(UpdaterError{UpdaterError::Kind::settings, std::move(detail)});
    };
    if (!entry.is_object()) {
        return fail("no updater settings");
    }
    const auto endpoints = entry.find("endpoints");
    // The order matters: front() may not be called on an empty array. Entries after the first are
    // not examined.
    if (endpoints == entry.end() || !endpoints->is_array() || endpoints->empty() ||
        !endpoints->front().is_string()) {
        return fail("no endpoint");
    }
    const auto pubkey = entry.find("pubkey");
    if (pubkey == entry.end() || !pubkey->is_string()) {
        return fail("no public key");
    }
    Settings settings{endpoints->front().get<std::string>(), pubkey->get<std::string>()};
    if (!settings.endpoint.starts_with("https://")) {
        return fail("the endpoint is not https");
    }
    // Parsed only as a test; the text itself is kept, which is the form minisign::verify_artifact
    // takes.
    if (!minisign::parse_public_key(settings.pubkey)) {
        return fail("the public key is not a minisign key");
    }
    return settings;
}

Settings with_test_override(Settings settings, const TestOverride& test_override) {
    if (!test_override.endpoint || !runtime::url::is_loopback_origin(*test_override.endpoint)) {
        return settings;
    }
    settings.endpoint = *test_override.endpoint;
    // A missing or malformed key leaves the configured one in force, although the endpoint has
    // already been replaced.
    if (test_override.pubkey && minisign::parse_public_key(*test_override.pubkey)) {
        settings.pubkey = *test_override.pubkey;
    }
    return settings;
}

}  // namespace updater
