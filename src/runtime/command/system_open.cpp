/*
 * Turns a link into a target for the system opener and hands back the opener's outcome.
 * open_url_off_thread wraps open_url for coroutines. open_url reads the desktop name afresh, lets
 * game_mode_target pick the target, and passes it to open_with_system, the one place here that
 * calls the opener.
 */
#include "runtime/command/system_open.h"

#include "platform/desktop.h"
#include "runtime/async/async.h"
#include "runtime/text/unicode.h"

namespace runtime {

bool is_game_mode() {
    const auto name = platform::current_desktop();
    if (!name) {
        return false;
    }
    const std::string_view desktop(*name);
    // Nine is the length of "gamescope", so a longer name that merely starts with it does not
    // count.
    return desktop.size() == 9 && unicode::is_valid_utf8(desktop) &&
           unicode::iequals_ascii(desktop, "gamescope");
}

std::string game_mode_target(std::string_view link, bool game_mode) {
    if (game_mode && (link.starts_with("https://") || link.starts_with("http://"))) {
        return "steam://openurl_external/" + std::string(link);
    }
    return std::string(link);
}

std::expected<void, platform::OpenError> open_url(platform::Opener& opener, std::string_view link,
                                                  std::stop_token stop) {
    return open_with_system(opener, game_mode_target(link, is_game_mode()), std::move(stop));
}

boost::asio::awaitable<std::expected<void, platform::OpenError>> open_url_off_thread(Runtime& runtime,
                                                                                     platform::Opener& opener,
                                                                                     std::string link) {
    // The job owns the link but only borrows the opener, which must outlive it.
    auto open = [&opener, link = std::move(link)](const std::stop_token& stop) {
        return unless_stopped(open_url(opener, link, stop), stop);
    };
    co_return co_await runtime.run_blocking(std::move(open));
}

std::expected<void, platform::OpenError> open_with_system(platform::Opener& opener, std::string target,
                                                          std::stop_token stop) {
    return opener.open(std::move(target), std::move(stop));
}

}  // namespace runtime
