import type { SettingsRecord } from '../data/types';

/** The record that settings_get gives on a fresh install. */
export function defaultSettings(): SettingsRecord {
  return {
    theme_accent: 'sky',
    theme_background: 'default',
    theme_background_overlay_opacity: 0.25,
    home_active_tab: 'library',
    library_view_mode: 'list',
    library_installed_filter: 'all',
    library_sort: 'name',
    group_ownership_filter: 'all',
    error_log_opt_out: false,
    onboarding_completed: false,
    auto_update_check: true,
    last_update_check_at: null,
    update_notifications: true,
    steam_direct_updates: false,
    launch_at_login: false,
    play_sync_enabled: true,
    machine_name: null,
    default_machine_name: 'test-machine',
    big_screen_on_start: false,
    big_screen_theme: 'grid',
    ps_button_big_screen: false,
    game_mode_quit_on_play: true,
    big_screen_sound_volume: '60',
    big_screen_sound_set: 'wood',
    big_screen_shelf_style: 'metal',
    remote_achievements: true,
    lighting_enabled: false,
    lighting_sources: ['icue', 'aura', 'chroma', 'govee', 'dualsense'],
    lighting_default_theme: null,
    lighting_trigger: 'launch',
    lighting_sync_vividness: 'balanced',
    lighting_sync_capture: 'gpu',
    lighting_sync_all: false,
    lighting_board_rest: null,
    lighting_govee_lights: [],
    lighting_govee_color: 'game',
    friends_playing_scope: 'group',
    friends_playing_library_collapsed: false,
    store_region: null,
  };
}

const choices: Partial<Record<keyof SettingsRecord, string[]>> = {
  theme_accent: ['sky', 'violet', 'emerald', 'rose', 'amber', 'slate'],
  home_active_tab: ['library', 'group', 'stats'],
  library_view_mode: ['list', 'covers'],
  library_installed_filter: ['all', 'installed', 'not_installed'],
  library_sort: ['name', 'last_played', 'playtime'],
  group_ownership_filter: ['all', 'some'],
  big_screen_theme: ['grid', 'mediabar', 'shelf', 'bookshelf'],
  big_screen_sound_volume: ['100', '60', '30', '0'],
  big_screen_sound_set: ['wood', 'glass', 'air'],
  big_screen_shelf_style: ['metal', 'wood', 'neon'],
  lighting_trigger: ['launch', 'big_screen'],
  lighting_sync_vividness: ['subtle', 'balanced', 'vivid'],
  lighting_sync_capture: ['gpu', 'grid'],
  lighting_govee_color: ['game', 'wallpaper'],
  friends_playing_scope: ['group', 'friends'],
};

// Written by their own commands, never through settings_set.
const notWritable = new Set(['theme_background', 'steam_direct_updates', 'default_machine_name']);

/**
 * What settings_set does with {key, value}: the typed value to store, or the code text it fails with.
 */
export function applySettingText(key: string, value: string): { value: unknown } | { error: string } {
  const defaults = defaultSettings() as unknown as Record<string, unknown>;
  if (!(key in defaults) || notWritable.has(key)) return { error: 'unknown_key' };
  const k = key as keyof SettingsRecord;
  const invalid = { error: 'invalid_value' };
  const allowed = choices[k];
  if (allowed) return allowed.includes(value) ? { value } : invalid;
  const current = defaults[key];
  if (typeof current === 'boolean') {
    if (value === '1' || value === 'true') return { value: true };
    if (value === '0' || value === 'false') return { value: false };
    return invalid;
  }
  switch (k) {
    case 'theme_background_overlay_opacity': {
      const n = Number(value);
      return value.trim() !== '' && n >= 0 && n <= 1 ? { value: n } : invalid;
    }
    case 'last_update_check_at':
      return /^\d+$/.test(value) ? { value: Number(value) } : invalid;
    case 'machine_name':
      return value.trim().length <= 64 ? { value: value.trim() === '' ? null : value.trim() } : invalid;
    case 'store_region':
      return value === '' ? { value: null } : /^[A-Z]{2}$/.test(value) ? { value } : invalid;
    case 'lighting_board_rest':
      return { value: value === '' ? null : value };
    case 'lighting_default_theme':
    case 'lighting_sources':
    case 'lighting_govee_lights':
      if (value === '' && k === 'lighting_default_theme') return { value: null };
      try {
        return { value: JSON.parse(value) as unknown };
      } catch {
        return invalid;
      }
    default:
      return { value };
  }
}
