/*
 * Gives each error its page code, its message text and the Failure a command returns. error_code
 * is the base of the other two, and is_recorded picks the form of the Failure. A new Kind
 * therefore needs both a case in the switch and a decision in is_recorded.
 */
#include "steam_cdp/error.h"

namespace steam_cdp {

std::string_view error_code(const SteamCdpError& error) {
    using Kind = SteamCdpError::Kind;
    switch (error.kind) {
        case Kind::NotInstalled:
            return "steam_not_installed";
        case Kind::DirectOff:
            return "steam_direct_off";
        case Kind::NotConnected:
            return "steam_not_connected";
        case Kind::StoreMissing:
            return "steam_store_missing";
        case Kind::ScriptError:
            return "steam_script_error";
        case Kind::Io:
            return "steam_io_error";
    }
    // Reached only by a value outside the named kinds, since each of them returns above.
    return "steam_io_error";
}

std::string message(const SteamCdpError& error) {
    if (error.kind == SteamCdpError::Kind::Io) {
        return "io: " + error.io.message();
    }
    return std::string(error_code(error));
}

bool is_recorded(const SteamCdpError& error) {
    using Kind = SteamCdpError::Kind;
    return error.kind == Kind::StoreMissing || error.kind == Kind::ScriptError || error.kind == Kind::Io;
}

// ScriptError, for example, carries "steam_script_error" together with "steam_cdp_error", while
// DirectOff becomes a plain refusal with "steam_direct_off".
runtime::Failure failure(const SteamCdpError& error) {
    if (is_recorded(error)) {
        return runtime::Failure{std::string(error_code(error)), std::string(kRecordedCode)};
    }
    return runtime::refusal(std::string(error_code(error)));
}

}  // namespace steam_cdp
