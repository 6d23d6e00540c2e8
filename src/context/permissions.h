#pragma once
// What the page may call of the framework and its plugins: the granted commands as data, the access check
// over them, and the opener's URL scope. The application's own commands never pass through this table.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace context {

// One key of the granted-commands table, "plugin:NAME|COMMAND". Every grant is for local content (the
// embedded page) in the window "main", with no scope of its own; `grants` counts the permissions that
// include the command (2 for commands named by two granted permissions).
struct GrantedCommand {
    std::string_view key;
    int grants = 1;
};

inline constexpr std::string_view kGrantedWindowPattern = "main";

// The 104 granted keys.
[[nodiscard]] std::span<const GrantedCommand> granted_plugin_commands();
// The denied keys: none.
[[nodiscard]] std::span<const std::string_view> denied_plugin_commands();

// The access check for one call. `command` is the name the page sent ("plugin:window|set_focus" or an app
// command); `local_content` is true when the calling frame shows the embedded page. App commands (no
// "plugin:" prefix) are always allowed here; their handlers validate them.
[[nodiscard]] bool command_allowed(std::string_view command, std::string_view window_label,
                                   bool local_content);

// "Command NAME not allowed by ACL": the refusal of a call that command_allowed refuses.
[[nodiscard]] std::string not_allowed_by_acl(std::string_view command);
// "Command NAME not supported": a granted plugin command that this program does not provide.
[[nodiscard]] std::string not_supported(std::string_view command);

// The opener plugin's scope for open_url: "mailto:*", "tel:*", "http://*" and "https://*".
[[nodiscard]] std::span<const std::string_view> opener_url_scope();
[[nodiscard]] bool opener_url_allowed(std::string_view url);

// Glob match: '*' is any run of bytes, '?' one byte, everything else itself.
[[nodiscard]] bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace context
