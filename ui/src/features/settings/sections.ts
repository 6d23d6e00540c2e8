/** The overlay's sections in their order, and which of them the list shows. */
export type SectionKey = 'account' | 'appearance' | 'lighting' | 'notifications' | 'connection' | 'remote' | 'privacy';

export const SECTIONS: ReadonlyArray<{ key: SectionKey; label: string }> = [
  { key: 'account', label: 'Account' },
  { key: 'appearance', label: 'Appearance' },
  { key: 'lighting', label: 'Lighting' },
  { key: 'notifications', label: 'Notifications' },
  { key: 'connection', label: 'Connection' },
  { key: 'remote', label: 'Remote' },
  { key: 'privacy', label: 'Privacy' },
];

/** Lighting is listed only while the account grants the feature. */
export function shownSections(hasLighting: boolean): SectionKey[] {
  return SECTIONS.map((s) => s.key).filter((key) => key !== 'lighting' || hasLighting);
}

/** The chosen section, or Account when the chosen one is no longer listed. */
export function sectionToShow(chosen: SectionKey, shown: readonly SectionKey[]): SectionKey {
  return shown.includes(chosen) ? chosen : 'account';
}
