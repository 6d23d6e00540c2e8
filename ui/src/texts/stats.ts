/** Texts of the Stats tab. */
export const statsText = {
  nothingInstalled:
    'No installed Steam games found on this machine. Stats are read from your local Steam client, so make sure Steam is installed and you have at least one game installed.',
  installedGames: 'Installed games',
  playedRecently: 'Played \u00b7 last 30 days',
  onDisk: 'On disk',
  yourMachines: 'Your machines',
  recentHeading: 'Played in the last 30 days',
  noneRecent: 'None of your installed games have been played in the last 30 days.',
  thisMachine: 'This machine',
  nothingPlayed: 'Nothing played yet',
  syncedJustNow: 'synced just now',
  syncedPrefix: 'synced ',
  hoursAgo: 'h ago',
  daysAgo: 'd ago',
  none: '\u2014',
} as const;

/** Labels of the platforms a machine reports; any other platform has none. */
export const platformLabels: Record<string, string> = {
  windows: 'Windows',
  macos: 'macOS',
  steamos: 'Steam Deck',
};

/** Labels and groups of the Filters drop-down's store categories. */
export const categoryGroupLabels = {
  players: 'Players',
  features: 'Features',
  controller: 'Controller',
} as const;

export const categoryLabels: Record<number, string> = {
  2: 'Single-player',
  1: 'Multi-player',
  9: 'Co-op',
  38: 'Online co-op',
  39: 'Split-screen co-op',
  48: 'LAN co-op',
  49: 'PvP',
  36: 'Online PvP',
  37: 'Split-screen PvP',
  24: 'Shared/split screen',
  27: 'Cross-platform multiplayer',
  20: 'MMO',
  44: 'Remote Play Together',
  62: 'Family Sharing',
  22: 'Steam Achievements',
  23: 'Steam Cloud',
  30: 'Steam Workshop',
  31: 'VR support',
  28: 'Full controller support',
  18: 'Partial controller support',
};
