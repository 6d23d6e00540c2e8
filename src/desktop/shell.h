#pragma once
// The shell's own commands: ping, session_get, open_external and tray_playing_set.

#include <optional>
#include <string>

#include <boost/asio/awaitable.hpp>

#include "desktop/commands.h"
#include "runtime/command/command.h"

namespace runtime {
class Invocation;
}

namespace desktop {

// {"version": "0.6.0", "name": "Lumenhaven"}.
[[nodiscard]] runtime::Answer ping(runtime::Invocation& call);
// {"os", "game_mode", "big_picture"} from the environment, read on every call.
[[nodiscard]] runtime::Answer session_get(runtime::Invocation& call);
// url: text. Only "https://" links; "open_external_bad_url" otherwise (not recorded). The opener runs on the
// blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> open_external(Deps deps, runtime::Invocation call);
// name: optional text. Sets the tray tooltip; never fails once the name is read.
[[nodiscard]] runtime::Answer tray_playing_set(runtime::Invocation& call);

// The tooltip for an optional game name: "Lumenhaven: playing NAME" with NAME trimmed of Unicode white
// space, or "Lumenhaven" for no name or a blank one.
[[nodiscard]] std::string tray_tooltip(const std::optional<std::string>& name);

}  // namespace desktop
