#pragma once
// The custom background commands and error_log_reveal: inputs around the backgrounds module's bodies, which
// record their own failures and give the rejection text.

#include <boost/asio/awaitable.hpp>

#include "commands/commands.h"
#include "runtime/command.h"

namespace runtime {
class Invocation;
}

namespace commands {

// app; db; path: text. The copy of up to 50 MiB runs on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> theme_background_set_custom(Deps deps,
                                                                                  runtime::Invocation call);
// app; db.
[[nodiscard]] runtime::Answer theme_background_clear(runtime::Invocation& call);
// app; db. The image's absolute path, or null.
[[nodiscard]] runtime::Answer theme_background_path(runtime::Invocation& call);
// app. Opens the log folder with the system opener, on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> error_log_reveal(Deps deps, runtime::Invocation call);

}  // namespace commands
