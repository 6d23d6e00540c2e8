#pragma once
// The update manifest the update server publishes, and what a check makes of it:
//   {"version": "0.7.0", "notes": "...", "pub_date": "2026-12-01T10:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://...", "signature": "<base64 of the .minisig file>"},
//    ...}}

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <nlohmann/json.hpp>

#include "updater/error.h"
#include "updater/version.h"

namespace updater {

struct PlatformArtifact {
    std::string url;
    std::string signature;
};

struct Manifest {  // NOLINT(bugprone-exception-escape): json's move is noexcept; asserted below
    std::string version_text;
    Version version;
    std::optional<std::string> notes;
    std::optional<std::string> pub_date;
    std::map<std::string, PlatformArtifact, std::less<>> platforms;
    nlohmann::ordered_json raw;  // the whole manifest as sent, for the page
};
static_assert(std::is_nothrow_move_constructible_v<Manifest>);

// manifest_invalid (with what is wrong) unless the text is one JSON object with a strict semantic "version",
// optional string "notes" and "pub_date", and "platforms" mapping names to {"url", "signature"} strings.
// Duplicate keys are refused. An artifact URL must be https, or http on a loopback host.
[[nodiscard]] std::expected<Manifest, UpdaterError> parse_manifest(std::string_view text);

// What a check offers the page: the running and the new version, the date and notes, and where the
// artifact for this platform lies.
struct Update {  // NOLINT(bugprone-exception-escape): json's move is noexcept; asserted below
    std::string current_version;
    std::string version;
    std::optional<std::string> date;
    std::optional<std::string> notes;
    PlatformArtifact artifact;
    nlohmann::ordered_json raw;
};
static_assert(std::is_nothrow_move_constructible_v<Update>);

// Nothing when the manifest's version is not greater than `current`; platform_missing when it is but the
// manifest has no artifact under `platform_key`.
[[nodiscard]] std::expected<std::optional<Update>, UpdaterError> offered_update(
    const Manifest& manifest, std::string_view current, std::string_view platform_key);

// The check's answer to the page: {"currentVersion", "version", "date", "body", "rawJson"}, null fields for
// a missing date or notes.
[[nodiscard]] nlohmann::ordered_json update_record(const Update& update);

}  // namespace updater
