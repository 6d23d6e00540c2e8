#pragma once
// The Steam client link's error and its code texts. Only the store-missing, script and I/O cases are
// recorded, all under one umbrella code; the dispatcher writes that record from the Failure.

#include <string>
#include <string_view>
#include <system_error>

#include "runtime/command/command.h"

namespace steam_cdp {

// The error-log module of the link's commands.
inline constexpr std::string_view kModule = "steam_cdp";
// The one code under which the recorded cases are written.
inline constexpr std::string_view kRecordedCode = "steam_cdp_error";

struct SteamCdpError {
    enum class Kind { NotInstalled, DirectOff, NotConnected, StoreMissing, ScriptError, Io };

    Kind kind;
    // The cause of Kind::Io; empty otherwise.
    std::error_code io{};

    [[nodiscard]] static SteamCdpError io_error(std::error_code cause) { return {Kind::Io, cause}; }
    friend bool operator==(const SteamCdpError&, const SteamCdpError&) = default;
};

// "steam_not_installed", ..., "io: <cause>" for Io.
[[nodiscard]] std::string message(const SteamCdpError& error);
// The text the page receives: the message text, or "steam_io_error" for Io.
[[nodiscard]] std::string_view error_code(const SteamCdpError& error);
[[nodiscard]] bool is_recorded(const SteamCdpError& error);
// The rejection of a command on a row whose module is kModule: recorded cases carry kRecordedCode.
[[nodiscard]] runtime::Failure failure(const SteamCdpError& error);

}  // namespace steam_cdp
