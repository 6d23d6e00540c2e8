#pragma once
// The custom background commands and error_log_reveal: inputs around the backgrounds module's bodies, which
// record their own failures and give the rejection text.

#include <vector>

#include <boost/asio/awaitable.hpp>

#include "runtime/command/command.h"
#include "runtime/command/command_row.h"

namespace platform {
class Opener;
}
namespace runtime {
class Invocation;
class Runtime;
}  // namespace runtime

namespace backgrounds {

struct Deps {
    // Opens the log folder.
    platform::Opener& opener;
    // Runs the opener and the image copy off the main thread.
    runtime::Runtime& runtime;
};

// Everything `deps` refers to outlives the rows.
[[nodiscard]] std::vector<runtime::CommandRow> commands(const Deps& deps);

// app; db; path: text. The copy of up to 50 MiB runs on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> theme_background_set_custom_command(
    Deps deps, runtime::Invocation call);
// app; db.
[[nodiscard]] runtime::Answer theme_background_clear_command(runtime::Invocation& call);
// app; db. The image's absolute path, or null.
[[nodiscard]] runtime::Answer theme_background_path_command(runtime::Invocation& call);
// app. Opens the log folder with the system opener, on the blocking pool.
[[nodiscard]] boost::asio::awaitable<runtime::Answer> error_log_reveal_command(Deps deps,
                                                                               runtime::Invocation call);

}  // namespace backgrounds
