/*
 * Gives each updater failure two forms: a short fixed code and an English sentence with the
 * error's detail attached. Both functions switch over the same Kind without a default, so a
 * compiler that checks enum switches can point out a kind left without a case. A new kind
 * therefore needs an entry in both.
 */
#include "updater/error.h"

namespace updater {

// The views point at string literals and stay valid for the whole program. The detail is not part
// of the code.
std::string_view error_code(UpdaterError::Kind kind) {
    using K = UpdaterError::Kind;
    switch (kind) {
        case K::settings:
            return "settings";
        case K::manifest_request:
            return "manifest_request";
        case K::manifest_status:
            return "manifest_status";
        case K::manifest_invalid:
            return "manifest_invalid";
        case K::platform_missing:
            return "platform_missing";
        case K::download_request:
            return "download_request";
        case K::download_status:
            return "download_status";
        case K::too_large:
            return "too_large";
        case K::key_invalid:
            return "key_invalid";
        case K::signature_invalid:
            return "signature_invalid";
        case K::wrong_key:
            return "wrong_key";
        case K::signature_mismatch:
            return "signature_mismatch";
        case K::comment_mismatch:
            return "comment_mismatch";
        case K::install_io:
            return "install_io";
        case K::no_update:
            return "no_update";
        case K::not_downloaded:
            return "not_downloaded";
        case K::busy:
            return "busy";
    }
    // Reached for a value without a case above, so the function returns a usable text even then.
    return "unknown";
}

std::string error_message(const UpdaterError& error) {
    using K = UpdaterError::Kind;
    // Appends the detail after a colon, or leaves the sentence bare when there is none: too_large,
    // which the client raises without a detail, reads "The update is larger than allowed".
    const auto with = [&](std::string text) {
        if (!error.detail.empty()) {
            text.append(": ").append(error.detail);
        }
        return text;
    };
    switch (error.kind) {
        case K::settings:
            return with("The updater is not configured correctly");
        case K::manifest_request:
            return with("Could not reach the update server");
        case K::manifest_status:
            // Worded to lead into the number the client passes as detail: a 404 reads "The update
            // server answered with HTTP status: 404".
            return with("The update server answered with HTTP status");
        case K::manifest_invalid:
            return with("The update server sent an invalid update description");
        case K::platform_missing:
            return with("The new version is not available for this platform");
        case K::download_request:
            return with("The update download failed");
        case K::download_status:
            return with("The update download was refused with HTTP status");
        case K::too_large:
            return with("The update is larger than allowed");
        case K::key_invalid:
            return with("The updater's public key is invalid");
        case K::signature_invalid:
            // This and the next three can promise that nothing was installed because
            // Client::download returns an error in place of the bytes when verification fails.
            return with("The update's signature is malformed; nothing was installed");
        case K::wrong_key:
            return with("The update is not signed by the trusted key; nothing was installed");
        case K::signature_mismatch:
            return with("The update does not match its signature; nothing was installed");
        case K::comment_mismatch:
            return with("The update's trusted comment was altered; nothing was installed");
        case K::install_io:
            return with("Installing the update failed");
        case K::no_update:
            // This message and the next name the step that has to come first: check, then
            // download, then install.
            return with("No update to download: check for updates first");
        case K::not_downloaded:
            return with("No verified update to install: download it first");
        case K::busy:
            return with("The updater is busy with another step");
    }
    // Keeps the detail even for a kind without its own sentence.
    return with("Update failed");
}

}  // namespace updater
