#pragma once
// The shell's own commands: ping, session_get, open_external and tray_playing_set.

#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace commands {

// {"version": "0.6.0", "name": "Lumenhaven"}.
[[nodiscard]] lib::Answer ping(lib::Invocation& call);
// {"os", "game_mode", "big_picture"} from the environment, read on every call.
[[nodiscard]] lib::Answer session_get(lib::Invocation& call);
// url: text. Only "https://" links; "open_external_bad_url" otherwise (not recorded).
[[nodiscard]] lib::Answer open_external(lib::Invocation& call);
// name: optional text. Sets the tray tooltip; never fails once the name is read.
[[nodiscard]] lib::Answer tray_playing_set(lib::Invocation& call);

// The tooltip for an optional game name: "Lumenhaven: playing NAME" with NAME trimmed of Unicode white
// space, or "Lumenhaven" for no name or a blank one.
[[nodiscard]] std::string tray_tooltip(const std::optional<std::string>& name);

}  // namespace commands
