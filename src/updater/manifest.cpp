/*
 * Turns the update server's JSON into a Manifest, decides whether it holds anything newer than the
 * running version, and shapes the answer for the page. parse_manifest checks the whole text, so
 * one bad platform entry rejects the manifest even on a machine that would use another entry.
 * offered_update then works on the typed fields and copies what it needs into an Update, which
 * update_record turns back into JSON. The raw document travels along unchanged.
 */
#include "updater/manifest.h"

#include <set>

#include "runtime/http/url.h"
#include "runtime/text/json.h"

namespace updater {

namespace {

using Kind = UpdaterError::Kind;

std::unexpected<UpdaterError> invalid(std::string detail) {
    return std::unexpected(UpdaterError{Kind::manifest_invalid, std::move(detail)});
}

// Parses refusing an object that names a key twice: a manifest that could be read two ways is not trusted.
std::optional<nlohmann::ordered_json> parse_unique_keys(std::string_view text) {
    // One set of keys for each object still open, innermost last. The same key in different
    // objects is therefore fine, as with "url" under two platforms, while {"version": "1.0.0",
    // "version": "2.0.0"} sets the flag.
    std::vector<std::set<std::string>> seen;
    bool duplicate = false;
    const auto callback = [&](int /*depth*/, nlohmann::ordered_json::parse_event_t event,
                              nlohmann::ordered_json& parsed) {
        using Event = nlohmann::ordered_json::parse_event_t;
        if (event == Event::object_start) {
            seen.emplace_back();
        } else if (event == Event::object_end) {
            seen.pop_back();
        } else if (event == Event::key && !seen.back().insert(parsed.get<std::string>()).second) {
            duplicate = true;
        }
        return true;
    };
    // The final false turns exceptions off, so malformed text comes back as a discarded value. The
    // duplicate flag needs its own test because the parser accepts repeated keys without an error.
    auto parsed = nlohmann::ordered_json::parse(text, callback, false);
    if (parsed.is_discarded() || duplicate) {
        return std::nullopt;
    }
    return parsed;
}

bool acceptable_artifact_url(std::string_view url) {
    return url.starts_with("https://") ||
           (url.starts_with("http://") && runtime::url::is_loopback_origin(url));
}

// The outer expected carries an error, the inner optional mere absence: a missing key or null
// gives an empty optional, while "notes": 5 fails.
std::expected<std::optional<std::string>, UpdaterError> optional_text(const nlohmann::ordered_json& object,
                                                                      const char* key) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) {
        return std::nullopt;
    }
    if (!it->is_string()) {
        return invalid(std::string("\"") + key + "\" is not a string");
    }
    return it->get<std::string>();
}

}  // namespace

std::expected<Manifest, UpdaterError> parse_manifest(std::string_view text) {
    auto parsed = parse_unique_keys(text);
    if (!parsed) {
        return invalid("not JSON, or a key appears twice");
    }
    if (!parsed->is_object()) {
        return invalid("not a JSON object");
    }
    Manifest manifest;
    const auto version = parsed->find("version");
    if (version == parsed->end() || !version->is_string()) {
        return invalid("no \"version\" text");
    }
    manifest.version_text = version->get<std::string>();
    const auto semver = parse_version(manifest.version_text);
    if (!semver) {
        return invalid("\"version\" is not a semantic version");
    }
    manifest.version = *semver;
    auto notes = optional_text(*parsed, "notes");
    auto date = optional_text(*parsed, "pub_date");
    if (!notes || !date) {
        return std::unexpected(!notes ? notes.error() : date.error());
    }
    manifest.notes = std::move(*notes);
    manifest.pub_date = std::move(*date);

    const auto platforms = parsed->find("platforms");
    if (platforms == parsed->end() || !platforms->is_object()) {
        return invalid("no \"platforms\" object");
    }
    // An empty "platforms" object passes; it matters only later, when offered_update finds a newer
    // version and no artifact for it.
    for (const auto& [name, entry] : platforms->items()) {
        if (!entry.is_object()) {
            return invalid("platform \"" + name + "\" is not an object");
        }
        const auto url = entry.find("url");
        const auto signature = entry.find("signature");
        if (url == entry.end() || !url->is_string() || signature == entry.end() || !signature->is_string()) {
            return invalid("platform \"" + name + "\" needs \"url\" and \"signature\" texts");
        }
        PlatformArtifact artifact{url->get<std::string>(), signature->get<std::string>()};
        if (!acceptable_artifact_url(artifact.url)) {
            return invalid("platform \"" + name + "\" has a URL that is not https");
        }
        manifest.platforms.emplace(name, std::move(artifact));
    }
    // Moved last, because the iterators and names used above point into this document.
    manifest.raw = std::move(*parsed);
    return manifest;
}

std::expected<std::optional<Update>, UpdaterError> offered_update(const Manifest& manifest,
                                                                  std::string_view current,
                                                                  std::string_view platform_key) {
    const auto running = parse_version(current);
    if (!running) {
        return std::unexpected(UpdaterError{Kind::settings, "the running version is not a semantic version"});
    }
    // Equal and older versions end here, before the platform lookup, so a missing platform is an
    // error only when there is something to install. With 0.7.0 running, 0.7.0 and 0.6.9 offer
    // nothing; with 0.7.0-rc.1 running, 0.7.0 is an update.
    if (compare(manifest.version, *running) != std::strong_ordering::greater) {
        return std::optional<Update>();
    }
    const auto artifact = manifest.platforms.find(platform_key);
    if (artifact == manifest.platforms.end()) {
        return std::unexpected(UpdaterError{Kind::platform_missing, std::string(platform_key)});
    }
    Update update;
    update.current_version = std::string(current);
    // The text as sent, not rebuilt from the parsed numbers: Session::begin_download compares the
    // requested version with this string exactly.
    update.version = manifest.version_text;
    update.date = manifest.pub_date;
    update.notes = manifest.notes;
    update.artifact = artifact->second;
    update.raw = manifest.raw;
    return update;
}

nlohmann::ordered_json update_record(const Update& update) {
    nlohmann::ordered_json record;
    record["currentVersion"] = update.current_version;
    record["version"] = update.version;
    record["date"] = runtime::json::or_null(update.date);
    record["body"] = runtime::json::or_null(update.notes);
    record["rawJson"] = update.raw;
    return record;
}

}  // namespace updater
