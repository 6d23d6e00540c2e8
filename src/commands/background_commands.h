#pragma once
// The custom background commands and error_log_reveal: inputs around the settings module's bodies, which
// record their own failures and give the rejection text.

#include "lib/command.h"

namespace lib {
class Invocation;
}

namespace commands {

// app; db; path: text.
[[nodiscard]] lib::Answer theme_background_set_custom(lib::Invocation& call);
// app; db.
[[nodiscard]] lib::Answer theme_background_clear(lib::Invocation& call);
// app; db. The image's absolute path, or null.
[[nodiscard]] lib::Answer theme_background_path(lib::Invocation& call);
// app. Opens the log folder with the system opener.
[[nodiscard]] lib::Answer error_log_reveal(lib::Invocation& call);

}  // namespace commands
