#pragma once
// Why a check, download or install did not happen. Every failure leaves the installed program as it was.

#include <string>
#include <string_view>

namespace updater {

struct UpdaterError {
    enum class Kind {
        settings,            // the plugin's endpoint or key in the context is unusable
        manifest_request,    // no reply from the update server (detail: the transport's code)
        manifest_status,     // the server answered with another status than 200 (detail: the status)
        manifest_invalid,    // the manifest is not what the update server must send (detail: what)
        platform_missing,    // a newer version exists but not for this platform (detail: the key)
        download_request,    // no complete artifact arrived (detail: the transport's code)
        download_status,     // the artifact's server answered with another status than 200
        too_large,           // the artifact is larger than any update may be
        key_invalid,         // the configured public key is malformed
        signature_invalid,   // the signature text is malformed (detail: what)
        wrong_key,           // signed, but not by the configured key
        signature_mismatch,  // the artifact does not match its signature
        comment_mismatch,    // the trusted comment was changed after signing
        install_io,          // writing the new program failed (detail: the system's message)
        no_update,           // download without an update offered by a check
        not_downloaded,      // install without a verified download
        busy,                // another updater step is still running
    };
    Kind kind;
    std::string detail{};
};

// Stable code text of the kind: "manifest_invalid", "wrong_key", ...
[[nodiscard]] std::string_view error_code(UpdaterError::Kind kind);
// A sentence for the person at the screen, with the detail where it helps.
[[nodiscard]] std::string error_message(const UpdaterError& error);

}  // namespace updater
