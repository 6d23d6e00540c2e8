/*
 * Opens a target by running xdg-open, or the program the options name, as a child process. The
 * target is checked first, then passed as a single argument, and the child's end within the wait
 * limit is turned into success or an error text.
 */
#include "platform/opener.h"

#include <string>
#include <utility>

#include "platform/process.h"

namespace platform {

namespace {

// xdg-open has no "--" to end its options, so the target is checked before it is passed.
class XdgOpener final : public Opener {
  public:
    // Keeps a reference to `reaper`, which must therefore outlive the opener.
    XdgOpener(process::ChildAdopter& reaper, OpenerOptions options)
        : reaper_(reaper), options_(std::move(options)) {
        if (options_.program.empty()) {
            options_.program = "xdg-open";
        }
    }

    std::expected<void, OpenError> open(std::string target, std::stop_token stop) override {
        if (!is_openable_target(target)) {
            return std::unexpected(OpenError{"refused target: " + target});
        }
        process::Command command;
        command.argv = {options_.program, std::move(target)};
        const auto finished = process::run(command, options_.wait_limit, reaper_, stop);
        if (!finished) {
            return std::unexpected(OpenError{options_.program + ": " + finished.error().message()});
        }
        // A program still running at the wait limit counts as a success, so the limit bounds the
        // wait for an error and is not itself a failure.
        if (finished->timed_out || finished->exit_code == 0) {
            return {};
        }
        if (finished->signal) {
            return std::unexpected(
                OpenError{options_.program + " ended by signal " + std::to_string(*finished->signal)});
        }
        return std::unexpected(
            OpenError{options_.program + " exited with status " + std::to_string(finished->exit_code)});
    }

  private:
    process::ChildAdopter& reaper_;
    OpenerOptions options_;
};

}  // namespace

std::unique_ptr<Opener> system_opener(process::ChildAdopter& reaper, OpenerOptions options) {
    return std::make_unique<XdgOpener>(reaper, std::move(options));
}

}  // namespace platform
