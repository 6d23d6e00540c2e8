import type { SettingsRecord } from '../data/types';
import table from '../data/settings/settingsTable.json';

/** One key of the settings table as the program's tests hold it. */
interface TableEntry {
  default: unknown;
  choices?: string[];
  settable: boolean;
}

const entries = table as Record<keyof SettingsRecord, TableEntry>;

/** The record that settings_get gives on a fresh install, on the tests' machine. */
export function defaultSettings(): SettingsRecord {
  const record = Object.fromEntries(
    Object.entries(entries).map(([key, entry]) => [key, structuredClone(entry.default)]),
  ) as unknown as SettingsRecord;
  return { ...record, default_machine_name: 'test-machine' };
}

/**
 * What settings_set does with {key, value}: the typed value to store, or the code text it fails with.
 */
export function applySettingText(key: string, value: string): { value: unknown } | { error: string } {
  const entry = (entries as Record<string, TableEntry | undefined>)[key];
  if (!entry?.settable) return { error: 'unknown_key' };
  const k = key as keyof SettingsRecord;
  const invalid = { error: 'invalid_value' };
  if (entry.choices) return entry.choices.includes(value) ? { value } : invalid;
  if (typeof entry.default === 'boolean') {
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
