/*
 * Decides whether a call from the page may reach a framework or plugin command, and whether a URL
 * lies within the opener's scope. A command without the plugin prefix passes at once; a plugin
 * command has to get past the denied list, appear in the granted table, come from local content
 * and come from the right window. The window label and the URLs are both tested by glob_match, so
 * a change to the matcher changes both decisions. The tables are compile-time constants, so spans
 * over them stay valid for the whole run and no state is kept between calls.
 */
#include "context/permissions.h"

#include <algorithm>
#include <array>

namespace context {

namespace {

// Granted to "main" by: core:default (the default sets of the nine core keys, 92 commands),
// core:window:allow-set-focus, core:window:allow-set-fullscreen, core:window:allow-unminimize,
// dialog:allow-open, opener:default and opener:allow-open-url, process:default and process:allow-restart,
// updater:default. Nothing of autostart, fs or window-state.
constexpr std::array<GrantedCommand, 104> kGranted = {{
    // app
    {"plugin:app|bundle_type"},
    {"plugin:app|framework_version"},
    {"plugin:app|identifier"},
    {"plugin:app|name"},
    {"plugin:app|register_listener"},
    {"plugin:app|remove_listener"},
    {"plugin:app|supports_multiple_windows"},
    {"plugin:app|version"},
    // event
    {"plugin:event|emit"},
    {"plugin:event|emit_to"},
    {"plugin:event|listen"},
    {"plugin:event|unlisten"},
    // image
    {"plugin:image|from_bytes"},
    {"plugin:image|from_path"},
    {"plugin:image|new"},
    {"plugin:image|rgba"},
    {"plugin:image|size"},
    // menu
    {"plugin:menu|append"},
    {"plugin:menu|create_default"},
    {"plugin:menu|get"},
    {"plugin:menu|insert"},
    {"plugin:menu|is_checked"},
    {"plugin:menu|is_enabled"},
    {"plugin:menu|items"},
    {"plugin:menu|new"},
    {"plugin:menu|popup"},
    {"plugin:menu|prepend"},
    {"plugin:menu|remove"},
    {"plugin:menu|remove_at"},
    {"plugin:menu|set_accelerator"},
    {"plugin:menu|set_as_app_menu"},
    {"plugin:menu|set_as_help_menu_for_nsapp"},
    {"plugin:menu|set_as_window_menu"},
    {"plugin:menu|set_as_windows_menu_for_nsapp"},
    {"plugin:menu|set_checked"},
    {"plugin:menu|set_enabled"},
    {"plugin:menu|set_icon"},
    {"plugin:menu|set_text"},
    {"plugin:menu|text"},
    // path
    {"plugin:path|basename"},
    {"plugin:path|dirname"},
    {"plugin:path|extname"},
    {"plugin:path|is_absolute"},
    {"plugin:path|join"},
    {"plugin:path|normalize"},
    {"plugin:path|resolve"},
    {"plugin:path|resolve_directory"},
    // resources
    {"plugin:resources|close"},
    // tray
    {"plugin:tray|get_by_id"},
    {"plugin:tray|new"},
    {"plugin:tray|remove_by_id"},
    {"plugin:tray|set_icon"},
    {"plugin:tray|set_icon_as_template"},
    {"plugin:tray|set_icon_with_as_template"},
    {"plugin:tray|set_menu"},
    {"plugin:tray|set_show_menu_on_left_click"},
    {"plugin:tray|set_temp_dir_path"},
    {"plugin:tray|set_title"},
    {"plugin:tray|set_tooltip"},
    {"plugin:tray|set_visible"},
    // webview
    {"plugin:webview|get_all_webviews"},
    {"plugin:webview|internal_toggle_devtools"},
    {"plugin:webview|webview_position"},
    {"plugin:webview|webview_size"},
    // window
    {"plugin:window|activity_name"},
    {"plugin:window|available_monitors"},
    {"plugin:window|current_monitor"},
    {"plugin:window|cursor_position"},
    {"plugin:window|get_all_windows"},
    {"plugin:window|inner_position"},
    {"plugin:window|inner_size"},
    {"plugin:window|internal_toggle_maximize"},
    {"plugin:window|is_always_on_top"},
    {"plugin:window|is_closable"},
    {"plugin:window|is_decorated"},
    {"plugin:window|is_enabled"},
    {"plugin:window|is_focused"},
    {"plugin:window|is_fullscreen"},
    {"plugin:window|is_maximizable"},
    {"plugin:window|is_maximized"},
    {"plugin:window|is_minimizable"},
    {"plugin:window|is_minimized"},
    {"plugin:window|is_resizable"},
    {"plugin:window|is_visible"},
    {"plugin:window|monitor_from_point"},
    {"plugin:window|outer_position"},
    {"plugin:window|outer_size"},
    {"plugin:window|primary_monitor"},
    {"plugin:window|scale_factor"},
    {"plugin:window|scene_identifier"},
    {"plugin:window|set_focus"},
    {"plugin:window|set_fullscreen"},
    {"plugin:window|theme"},
    {"plugin:window|title"},
    {"plugin:window|unminimize"},
    // dialog
    {"plugin:dialog|open"},
    // opener
    {"plugin:opener|open_url", 2},
    {"plugin:opener|reveal_item_in_dir"},
    // process
    {"plugin:process|exit"},
    {"plugin:process|restart", 2},
    // updater
    {"plugin:updater|check"},
    {"plugin:updater|download"},
    {"plugin:updater|download_and_install"},
    {"plugin:updater|install"},
}};

// An entry here would override a grant of the same key, because command_allowed looks at this list
// first.
constexpr std::array<std::string_view, 0> kDenied{};

constexpr std::array<std::string_view, 4> kOpenerScope = {"mailto:*", "tel:*", "http://*", "https://*"};

// Compares whole keys exactly; a '*' in a key would have no special meaning here.
bool listed(std::span<const std::string_view> keys, std::string_view command) {
    return std::find(keys.begin(), keys.end(), command) != keys.end();
}

}  // namespace

std::span<const GrantedCommand> granted_plugin_commands() {
    return kGranted;
}

std::span<const std::string_view> denied_plugin_commands() {
    return kDenied;
}

// For example, "plugin:window|set_focus" from "main" with local content is allowed, the same call
// from a window "other" is refused, and "plugin:window|close" is refused everywhere because the
// table has no such key.
bool command_allowed(std::string_view command, std::string_view window_label, bool local_content) {
    if (!command.starts_with("plugin:")) {
        return true;
    }
    if (listed(kDenied, command)) {
        return false;
    }
    // Only the key is compared. The `grants` count plays no part, so a command granted twice is
    // treated like one granted once.
    const bool granted_here = std::any_of(kGranted.begin(), kGranted.end(),
                                          [&](const GrantedCommand& g) { return g.key == command; });
    // All three conditions must hold. The pattern "main" has no wildcard, so the label has to be
    // exactly that.
    return granted_here && local_content && glob_match(kGrantedWindowPattern, window_label);
}

// The name is inserted unchanged, so "plugin:fs|x" gives "Command plugin:fs|x not allowed by ACL".
std::string not_allowed_by_acl(std::string_view command) {
    std::string text("Command ");
    text.append(command).append(" not allowed by ACL");
    return text;
}

std::string not_supported(std::string_view command) {
    std::string text("Command ");
    text.append(command).append(" not supported");
    return text;
}

std::span<const std::string_view> opener_url_scope() {
    return kOpenerScope;
}

// One matching pattern is enough; a URL that fits none of them is refused.
bool opener_url_allowed(std::string_view url) {
    return std::any_of(kOpenerScope.begin(), kOpenerScope.end(),
                       [&](std::string_view pattern) { return glob_match(pattern, url); });
}

bool glob_match(std::string_view pattern, std::string_view text) {
    // Iterative matcher with one backtrack point for the last '*'.
    std::size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
    // Tracing "a*c" against "abcc": 'a' matches, the '*' starts with an empty run, 'b' fails and
    // widens the run to "b", the first 'c' matches but text remains, so the run widens to "bc" and
    // the last 'c' completes the match.
    while (t < text.size()) {
        // '?' takes one byte, not one character, so a UTF-8 character of two bytes needs two of
        // them.
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < pattern.size() && pattern[p] == '*') {
            // Remembers where the '*' stands and where its run begins in the text. A later '*'
            // replaces an earlier one, since widening the earlier run could not open a match that
            // the later one misses.
            star = p++;
            resume = t;
        } else if (star != std::string_view::npos) {
            // Gives the last '*' one more byte and retries the pattern behind it. `resume` grows
            // on each retry, which is what makes the loop end.
            p = star + 1;
            t = ++resume;
        } else {
            // No '*' has been met that could absorb the difference, so the mismatch is final.
            return false;
        }
    }
    // The text is used up, and what is left of the pattern can match only if it consists of '*',
    // each standing for an empty run.
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

}  // namespace context
