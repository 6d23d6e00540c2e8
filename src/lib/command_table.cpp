#include "lib/command_table.h"

#include <array>

#include "account/commands.h"
#include "auth/commands.h"
#include "commands/background_commands.h"
#include "commands/current_user.h"
#include "commands/settings_commands.h"
#include "commands/shell.h"
#include "commands/steam_launch.h"
#include "library/commands.h"
#include "metadata/commands.h"
#include "play_sync/commands.h"
#include "steam_local/commands.h"

namespace lib {

namespace {

// Rows of the modules that exist, grouped by subsystem; names match byte for byte.
constexpr std::array rows = {
    // Application shell
    sync_command("ping", "", commands::ping),
    sync_command("auth_get_current_user", "auth", commands::auth_get_current_user),
    sync_command("open_external", "commands", commands::open_external),
    sync_command("session_get", "", commands::session_get),
    sync_command("tray_playing_set", "", commands::tray_playing_set),
    sync_command("account_sign_out", "", account::account_sign_out),
    // Local store
    sync_command("settings_get", "settings_store", commands::settings_get),
    sync_command("settings_set", "settings_store", commands::settings_set),
    // These bodies record their own failures (settings_store, background_store, app, error_log).
    sync_command("theme_background_set_custom", "settings_store", commands::theme_background_set_custom),
    sync_command("theme_background_clear", "settings_store", commands::theme_background_clear),
    sync_command("theme_background_path", "settings_store", commands::theme_background_path),
    sync_command("error_log_reveal", "error_log", commands::error_log_reveal),
    // Game library and launchers
    async_command("store_tags_get", "metadata", metadata::store_tags_get),
    async_command("steam_running_app_get", "", steam_local::steam_running_app_get),
    async_command("library_get", "library", library::library_get),
    async_command("installed_games_get", "", steam_local::installed_games_get),
    sync_command("app_metadata_get", "metadata", metadata::app_metadata_get),
    async_command("app_metadata_refresh", "metadata", metadata::app_metadata_refresh),
    async_command("app_price_refresh", "metadata", metadata::app_price_refresh),
    async_command("store_about_get", "metadata", metadata::store_about_get),
    sync_command("open_steam_game", "commands", commands::open_steam_game),
    sync_command("games_first_seen_get", "library", library::games_first_seen_get),
    sync_command("open_steam_store_page", "commands", commands::open_steam_store_page),
    // Accounts and product service
    async_command("account_status", "", account::account_status),
    async_command("api_key_status", "", auth::api_key_status),
    async_command("api_key_set", "", auth::api_key_set),
    async_command("api_key_clear", "auth", auth::api_key_clear),
    async_command("account_sign_in_start", "account", account::account_sign_in_start),
    async_command("account_sign_in_poll", "account", account::account_sign_in_poll),
    async_command("account_refresh", "", account::account_refresh),
    async_command("auth_sign_in_start", "auth", auth::auth_sign_in_start),
    sync_command("auth_sign_out", "auth", auth::auth_sign_out),
    async_command("play_sync_run", "play_sync", play_sync::play_sync_run),
    async_command("machines_list", "play_sync", play_sync::machines_list),
};

}  // namespace

std::span<const CommandEntry> command_table() {
    return rows;
}

}  // namespace lib
