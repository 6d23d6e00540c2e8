/**
 * The per-key setting writer. A write shows at once (the typed value goes into the cached record), then
 * settings_set stores its text. On failure only this key is put back, into the record as it is then, so a
 * later write to another key that succeeded stays on screen.
 */
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import type { SettingKey, SettingsRecord } from '../types';
import { call } from '../call';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';

/** The text sent for a value and the typed value the cached record then holds. */
export function encodeSetting<K extends SettingKey>(
  key: K,
  value: SettingsRecord[K],
): { text: string; typed: SettingsRecord[K] } {
  switch (key) {
    case 'theme_background_overlay_opacity':
    case 'last_update_check_at':
      return { text: String(value), typed: value };
    case 'machine_name': {
      const trimmed = String(value ?? '').trim();
      return { text: trimmed, typed: (trimmed === '' ? null : trimmed) as SettingsRecord[K] };
    }
    case 'store_region':
    case 'lighting_board_rest':
      return { text: (value as string | null) ?? '', typed: ((value as string | null) || null) as SettingsRecord[K] };
    case 'lighting_sources':
    case 'lighting_govee_lights':
      return { text: JSON.stringify(value), typed: value };
    case 'lighting_default_theme':
      return { text: value === null ? '' : JSON.stringify(value), typed: value };
    default:
      if (typeof value === 'boolean') return { text: value ? '1' : '0', typed: value };
      return { text: String(value), typed: value };
  }
}

/** Writes one setting with the cache behaviour above; resolves when every call of the write has settled. */
export async function writeSettingValue<K extends SettingKey>(
  client: QueryClient,
  key: K,
  value: SettingsRecord[K],
): Promise<void> {
  const { text, typed } = encodeSetting(key, value);
  const before = client.getQueryData<SettingsRecord>(keys.settings);
  if (before) {
    client.setQueryData<SettingsRecord>(keys.settings, { ...before, [key]: typed });
  }
  const rollback = () => {
    const now = client.getQueryData<SettingsRecord>(keys.settings);
    // Another write of this key since ours owns the value now. Compared as JSON: the cache copies lists
    // and themes when it stores them, so their identity is not kept.
    if (before && now && JSON.stringify(now[key]) === JSON.stringify(typed)) {
      client.setQueryData<SettingsRecord>(keys.settings, { ...now, [key]: before[key] });
    }
  };
  const syncsMachines = key === 'play_sync_enabled' || key === 'machine_name';
  try {
    await call('settings_set', { key, value: text });
  } catch (error) {
    rollback();
    if (syncsMachines) void client.invalidateQueries({ queryKey: keys.machines });
    throw error;
  }
  if (syncsMachines) {
    // The value is stored even if the sync fails, so the screen keeps it; the machine list is re-read.
    try {
      await call('play_sync_run');
    } finally {
      void client.invalidateQueries({ queryKey: keys.machines });
    }
  }
  if (key === 'store_region') {
    void client.invalidateQueries({ queryKey: keys.pricesAll });
    void client.invalidateQueries({ queryKey: keys.friendsPlayingAll });
  }
}

/** The writer for one key, with the mutation's pending and error state. */
export function useWriteSetting<K extends SettingKey>(key: K) {
  const client = useQueryClient();
  const mutation = useCallMutation((value: SettingsRecord[K]) => writeSettingValue(client, key, value));
  return {
    write: (value: SettingsRecord[K]) => mutation.mutate(value),
    writeAsync: (value: SettingsRecord[K]) => mutation.mutateAsync(value),
    isPending: mutation.isPending,
    error: mutation.error,
  };
}
