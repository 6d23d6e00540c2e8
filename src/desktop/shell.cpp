/*
 * Answers small commands about the program and its session. Handlers that take arguments return
 * the read error at once if reading fails; otherwise they do their work and answer null. The tray
 * command passes its name through the tooltip builder, so a blank and a missing name give the same
 * text.
 */
#include "desktop/shell.h"

#include <cstdlib>

#include "context/identity.h"
#include "platform/os.h"
#include "runtime/command/invocation.h"
#include "runtime/command/system_open.h"
#include "runtime/text/unicode.h"

namespace desktop {

runtime::Answer ping(runtime::Invocation& /*call*/) {
    nlohmann::ordered_json out;
    out["version"] = context::kVersion;
    out["name"] = context::kProductName;
    return out;
}

runtime::Answer session_get(runtime::Invocation& /*call*/) {
    const bool game_mode = runtime::is_game_mode();
    const char* tenfoot = std::getenv("SteamTenfoot");
    nlohmann::ordered_json out;
    out["os"] = platform::os_name();
    out["game_mode"] = game_mode;
    // Game mode alone makes this true. Otherwise only the exact value "1" counts, and the null
    // test comes first because a string_view cannot be built from a null pointer.
    out["big_picture"] = game_mode || (tenfoot != nullptr && std::string_view(tenfoot) == "1");
    return out;
}

boost::asio::awaitable<runtime::Answer> open_external(Deps deps, runtime::Invocation call) {
    auto url = call.text("url");
    if (!url) {
        co_return std::unexpected(std::move(url.error()));
    }
    if (!url->starts_with("https://")) {
        co_return std::unexpected(runtime::refusal("open_external_bad_url"));
    }
    const auto opened = co_await runtime::open_url_off_thread(deps.runtime, deps.opener, std::move(*url));
    if (!opened) {
        co_return std::unexpected(runtime::module_failure("open_external_error"));
    }
    co_return nullptr;
}

std::string tray_tooltip(const std::optional<std::string>& name) {
    if (name) {
        const std::string_view trimmed = runtime::unicode::trim(*name);
        if (!trimmed.empty()) {
            std::string text(context::kProductName);
            text.append(": playing ").append(trimmed);
            return text;
        }
    }
    return std::string(context::kProductName);
}

runtime::Answer tray_playing_set(runtime::Invocation& call) {
    // Two layers: the outer fails when the argument cannot be read, the inner is empty when no
    // name was given.
    auto name = call.optional_text("name");
    if (!name) {
        return std::unexpected(std::move(name.error()));
    }
    call.app().set_tray_tooltip(tray_tooltip(*name));
    return nullptr;
}

}  // namespace desktop
