/** The settings record as settings_get returns it, and the types of its values. */

export type Accent = 'sky' | 'violet' | 'emerald' | 'rose' | 'amber' | 'slate';
export type TabName = 'library' | 'group' | 'stats';

export type { SettingKey, SettingsRecord } from './settings/record';
