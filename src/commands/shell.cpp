/*
 * Answers the shell's small commands: program identity, session facts, opening a web link and
 * setting the tray tooltip. Each one reads its inputs first and returns the input's own error
 * before it touches the opener or the tray.
 */
#include "commands/shell.h"

#include <cstdlib>

#include "commands/system_open.h"
#include "context/identity.h"
#include "lib/invocation.h"
#include "platform/os.h"
#include "runtime/unicode.h"

namespace commands {

lib::Answer ping(lib::Invocation& /*call*/) {
    nlohmann::ordered_json out;
    out["version"] = context::version;
    out["name"] = context::product_name;
    return out;
}

lib::Answer session_get(lib::Invocation& /*call*/) {
    const bool game_mode = is_game_mode();
    const char* tenfoot = std::getenv("SteamTenfoot");
    nlohmann::ordered_json out;
    out["os"] = platform::os_name();
    out["game_mode"] = game_mode;
    // With SteamTenfoot=1 outside game mode, game_mode is false and big_picture is true. Any other
    // value, or none, leaves both to the game-mode check.
    out["big_picture"] = game_mode || (tenfoot != nullptr && std::string_view(tenfoot) == "1");
    return out;
}

lib::Answer open_external(lib::Invocation& call) {
    auto url = call.text("url");
    if (!url) {
        return std::unexpected(std::move(url.error()));
    }
    if (!url->starts_with("https://")) {
        return std::unexpected(lib::refusal("open_external_bad_url"));
    }
    platform::Opener* opener = call.services().opener;
    // open_url returns true on failure, so both halves of this test mean the link did not open.
    // The null test must come first because the opener is dereferenced.
    if (opener == nullptr || open_url(*opener, *url)) {
        return std::unexpected(lib::module_failure("open_external_error"));
    }
    return nullptr;
}

std::string tray_tooltip(const std::optional<std::string>& name) {
    if (name) {
        const std::string_view trimmed = runtime::unicode::trim(*name);
        if (!trimmed.empty()) {
            std::string text(context::product_name);
            text.append(": playing ").append(trimmed);
            return text;
        }
    }
    return std::string(context::product_name);
}

lib::Answer tray_playing_set(lib::Invocation& call) {
    auto name = call.optional_text("name");
    if (!name) {
        return std::unexpected(std::move(name.error()));
    }
    // The outer optional-like result has been checked; *name is the inner optional, and an empty
    // one resets the tooltip to the bare product name.
    call.app().set_tray_tooltip(tray_tooltip(*name));
    return nullptr;
}

}  // namespace commands
