#pragma once
// The system opener: hands a link or a file to the desktop's default program.

#include <chrono>
#include <expected>
#include <memory>
#include <stop_token>
#include <string>

namespace platform::process {
class ChildAdopter;
}  // namespace platform::process

namespace platform {

struct OpenError {
    std::string message;
};

class Opener {
  public:
    virtual ~Opener() = default;
    // Opens the target (a link with a scheme, or an absolute path) and waits for the opener's verdict, or
    // until a stop is requested through `stop`: the opener program then goes on by itself (to the reaper,
    // as past the wait limit) and the open fails.
    [[nodiscard]] virtual std::expected<void, OpenError> open(std::string target,
                                                              std::stop_token stop = {}) = 0;
};

struct OpenerOptions {
    // The opener program; the platform's own when empty.
    std::string program;
    // How long to wait for the opener. Some openers run the browser in the foreground; past this bound the
    // open counts as done and the child goes to the reaper, so the caller never hangs on it.
    std::chrono::milliseconds wait_limit{10'000};
};

// `reaper` (which must outlive the opener) takes the openers still running at the wait limit.
[[nodiscard]] std::unique_ptr<Opener> system_opener(process::ChildAdopter& reaper,
                                                    OpenerOptions options = {});

// True for a target the opener may receive: a URL with a scheme ("https:", "steam:", "mailto:") or an
// absolute path. Anything starting with "-" is refused, so no target can pass as an option.
[[nodiscard]] bool is_openable_target(std::string_view target);

}  // namespace platform
