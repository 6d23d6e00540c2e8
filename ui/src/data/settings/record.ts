// Written by scripts/commandTypes.mjs from settingsTable.json (npm run build); edit settingsTable.json instead.

import type { Theme } from '../lighting/types';

/** The settings record: every key, defaults applied, typed. */
export interface SettingsRecord {
  theme_accent: string;
  theme_background: string;
  theme_background_overlay_opacity: number;
  home_active_tab: string;
  library_view_mode: string;
  library_installed_filter: string;
  library_sort: string;
  group_ownership_filter: string;
  error_log_opt_out: boolean;
  onboarding_completed: boolean;
  auto_update_check: boolean;
  last_update_check_at: number | null;
  update_notifications: boolean;
  steam_direct_updates: boolean;
  launch_at_login: boolean;
  play_sync_enabled: boolean;
  machine_name: string | null;
  default_machine_name: string;
  big_screen_on_start: boolean;
  big_screen_theme: string;
  ps_button_big_screen: boolean;
  game_mode_quit_on_play: boolean;
  big_screen_sound_volume: string;
  big_screen_sound_set: string;
  big_screen_shelf_style: string;
  remote_achievements: boolean;
  lighting_enabled: boolean;
  lighting_sources: string[];
  lighting_default_theme: Theme | null;
  lighting_trigger: string;
  lighting_sync_vividness: string;
  lighting_sync_capture: string;
  lighting_sync_all: boolean;
  lighting_board_rest: string | null;
  lighting_govee_lights: string[] | null;
  lighting_govee_color: string;
  friends_playing_scope: string;
  friends_playing_library_collapsed: boolean;
  store_region: string | null;
}

export type SettingKey = keyof SettingsRecord;
