#pragma once
// Game-mode detection and opening links through the system opener, for every module that opens a link.

#include <expected>
#include <stop_token>
#include <string>
#include <string_view>

#include <boost/asio/awaitable.hpp>

#include "platform/opener.h"

namespace runtime {

class Runtime;

// The module text under which the commands that open a link record the opener's failures.
inline constexpr std::string_view kOpenerModule = "commands";

// True inside Steam's game-mode session: the desktop's name is "gamescope" (ASCII case ignored, exactly 9
// bytes). Read on every call.
[[nodiscard]] bool is_game_mode();

// The target that `open_url` hands to the opener: in game mode an http(s) link goes through Steam's
// overlay browser as "steam://openurl_external/LINK"; every other link is unchanged.
[[nodiscard]] std::string game_mode_target(std::string_view link, bool game_mode);

// Opens a link (through Steam's overlay in game mode); the opener's error when it could not. Waits for the
// opener (until a stop through `stop`), so it runs off the main thread.
[[nodiscard]] std::expected<void, platform::OpenError> open_url(platform::Opener& opener,
                                                                std::string_view link,
                                                                std::stop_token stop = {});

// open_url on the runtime's blocking pool; the caller resumes with its outcome. A terminal cancellation of
// the caller ends the wait for the opener, and the call throws boost::system::system_error with
// operation_aborted.
[[nodiscard]] boost::asio::awaitable<std::expected<void, platform::OpenError>> open_url_off_thread(
    Runtime& runtime, platform::Opener& opener, std::string link);

[[nodiscard]] std::expected<void, platform::OpenError> open_with_system(platform::Opener& opener,
                                                                        std::string target,
                                                                        std::stop_token stop = {});

}  // namespace runtime
