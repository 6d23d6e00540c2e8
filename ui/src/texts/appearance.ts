/** Names of the accent palettes. */
export const accentLabels = {
  sky: 'Sky',
  violet: 'Violet',
  emerald: 'Emerald',
  rose: 'Rose',
  amber: 'Amber',
  slate: 'Slate',
} as const;
