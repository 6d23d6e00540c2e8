#pragma once
// Game-mode detection and opening links through the system opener; shared by the shell's commands and
// the game-library commands.

#include <expected>
#include <string>
#include <string_view>

#include "platform/opener.h"

namespace commands {

// True inside Steam's game-mode session: XDG_CURRENT_DESKTOP is "gamescope" (ASCII case ignored, exactly
// 9 bytes). Read on every call.
[[nodiscard]] bool is_game_mode();

// The target that `open_url` hands to the opener: in game mode an http(s) link goes through Steam's
// overlay browser as "steam://openurl_external/LINK"; every other link is unchanged.
[[nodiscard]] std::string game_mode_target(std::string_view link, bool game_mode);

// Opens a link; true when opening FAILED (the opener's error is dropped).
[[nodiscard]] bool open_url(platform::Opener& opener, std::string_view link);

[[nodiscard]] std::expected<void, platform::OpenError> open_with_system(platform::Opener& opener,
                                                                        std::string target);

}  // namespace commands
