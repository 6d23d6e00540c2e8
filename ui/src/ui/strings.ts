/**
 * Every text the page shows, in one place, byte for byte. Functions build the texts that carry a value.
 * Typography matters: "…" is U+2026, "·" U+00B7, "→" U+2192, "−" U+2212, and the curly quotes are kept.
 */
export const text = {
  productName: 'Lumenhaven',
  rootMissing: 'Root element not found',

  // Formats
  today: 'Today',
  yesterday: 'Yesterday',
  daysAgoSuffix: ' days ago',
  justNow: 'just now',
  minutesAgoSuffix: 'm ago',
  hoursAgoSuffix: 'h ago',
  daysAgoShortSuffix: 'd ago',
  priceFree: 'Free',
  priceUnavailable: 'Unavailable',

  // Start gates
  loading: 'Loading\u2026',
  welcomeHeading: 'Welcome to Lumenhaven',
  welcomeBody:
    'To read your Steam library, Lumenhaven needs your personal Steam Web API key. The key stays in your system keychain and is only used to talk to Steam from this machine.',
  getKeyPrefix: 'Get a key from ',
  keyPlaceholder: 'Paste your Steam Web API key',
  validateSave: 'Validate & save',
  validating: 'Validating with Steam\u2026',
  unexpectedErrorPrefix: 'Unexpected error: ',
  errorPrefix: 'Error: ',
  signInBody: 'Your API key is saved. Sign in with Steam to see your library.',
  signInButton: 'Sign in with Steam',
  signInOpening: 'Opening Steam\u2026',
  sharingTitle: 'Help others estimate download times?',
  sharingBody:
    'Lumenhaven can send the on-disk size of games you have installed to a shared community pool, so other users can estimate how long an uninstalled game would take to download on their connection.',
  whatWeSendLead: 'What we send:',
  whatWeSend:
    ' the Steam app ID, the on-disk size in bytes, your platform (Linux, macOS or Windows), and a random anonymous ID generated the first time you run Lumenhaven.',
  whatWeNeverSendLead: 'What we never send:',
  whatWeNeverSend:
    ' your SteamID, your persona name, your full game list, your API key, or anything that could identify you.',
  changeLater: 'You can change this any time from Settings \u2192 Share install sizes.',
  shareSizes: 'Share install sizes',
  noThanks: 'No thanks',

  // Frame
  tabLibrary: 'Library',
  tabGroup: 'Group',
  tabStats: 'Stats',
  searchPlaceholder: 'Search library\u2026',
  searchLabel: 'Search library',
  updates: 'Updates',
  loungeTooltip: 'Lounge (F11)',
  loungeLabel: 'Lounge',
  menuSettings: 'Settings',
  menuSignOut: 'Sign out',
  bannerLead: "Lumenhaven can't read your Steam library.",
  bannerBody:
    'Your Steam profile\u2019s \u201cGame Details\u201d privacy is set to Private. Open Steam \u2192 Profile \u2192 Edit Profile \u2192 Privacy Settings and change \u201cGame Details\u201d to ',
  bannerPublic: 'Public',
  bannerTail: ', then restart Lumenhaven.',
  bannerButton: 'Open Steam privacy settings',
  syncLabel: 'Sync lights to the screen',
  syncOn: 'Screen sync on: every game follows the screen',
  syncOff: 'Screen sync off',
  playingPrefix: 'Playing ',
  updateTitle: 'Update available',
  dismissUpdate: 'Dismiss update prompt',
  noReleaseNotes: 'No release notes provided.',
  downloading: 'Downloading\u2026',
  later: 'Later',
  installRestart: 'Install and restart',
  installing: 'Installing\u2026',
  installFailedPrefix: 'Install failed: ',

  // Download estimate chip
  estimateCalculating: 'Calculating download estimate\u2026',
  estimateUnknown: 'Unknown',
  runSpeedTest: 'Run speed test',
  runSpeedTestTip: 'Run a speed test to unlock a download estimate',
  sizeUnknown: 'Size unknown',
  sizeUnknownTip: 'No crowdsourced size data for this game yet',
  neverPlayed: 'Never played',
} as const;

/** Texts of the Welcome form's validation codes. */
export const apiKeyErrorTexts: Record<string, string> = {
  invalid_api_key: 'Steam rejected that key. Double-check you copied the entire string.',
  empty_key: 'Please paste a key before validating.',
  network_error: 'Could not reach Steam. Check your connection and try again.',
  steam_error: 'Steam returned an unexpected error. Please try again.',
  key_store_error: 'Could not save the key to your system keychain.',
  validation_empty_response: 'Steam returned no data for the validation check. Try again.',
};

export const textFor = {
  apiKeyError: (code: string | null | undefined): string => {
    const c = code ?? 'unknown_error';
    return apiKeyErrorTexts[c] ?? `${text.errorPrefix}${c}`;
  },
  signInFailed: (code: string) => `Sign-in failed (${code}). Please try again.`,
  updatesTooltip: (count: number) => (count > 0 ? `Updates (${count} pending)` : text.updates),
  updatesLabel: (count: number) => (count > 0 ? `Updates, ${count} pending` : text.updates),
  avatarAlt: (persona: string) => `${persona}'s Steam avatar`,
  playing: (name: string) => `${text.playingPrefix}${name}`,
  playingLabel: (name: string) => `${text.playingPrefix}${name}. Show details`,
  appFallbackName: (appId: number) => `App ${appId}`,
  versionLine: (current: string, next: string) => `v${current} \u2192 v${next}`,
  downloadProgress: (percent: number, done: string, total: string) =>
    `${text.downloading} ${percent}% (${done} / ${total})`,
  downloadedOnly: (done: string) => `${text.downloading} ${done}`,
  estimateTip: (samples: number, mbps: number) =>
    `Based on ${samples} reported installs at ${mbps.toFixed(1)} Mbps`,
};

/** Texts of the Updates overlay, the direct-updates panel and the update entries. */
export const updatesText = {
  title: 'Updates',
  close: 'Close',
  closeLabel: 'Close updates',
  loadingList: 'Loading library',
  updateAll: 'Update all',
  checkAgain: 'Check again',
  empty: 'No installed game on Steam or Battle.net is waiting for an update.',
  upToDate: 'Everything is up to date',
  pendingInfix: ' pending ',
  updateOne: 'update',
  updateMany: 'updates',
  progressSuffix: ' download progress',
  patchNotes: 'Patch notes',
  patchNotesPrefix: 'Patch notes for ',
  separator: ' \u00b7 ',
  sizeNotReported: 'size not reported',
  queued: 'Queued',
  paused: 'Paused',
  underOneMb: 'under 1 MB',
  leftSuffix: ' left',
  speedUnit: ' MB/s',
  diskSuffix: ' disk',
  sizesUnknown: 'Sizes unknown',
  toDownload: ' to download',
  speedTestHint: ' \u00b7 run a speed test in Settings for time estimates',
  aboutPrefix: ' \u00b7 about ',
  downloadingPhase: 'Downloading',

  directOffTitle: 'Start Steam updates from here',
  directOffBody:
    'Without this, Steam updates open in Steam. Turning it on makes Steam open a debug port on this computer the next time it starts, and any program on this computer can use that port to control Steam.',
  turnOn: 'Turn on',
  turnOff: 'Turn off',
  directConnected: 'Direct Steam updates: connected',
  directRestartNeeded: 'Restart Steam to finish turning on direct updates.',
  directStartSteam: 'Start Steam to use direct updates.',
  restartSteam: 'Restart Steam',
  restartingSteam: 'Restarting Steam\u2026',
  restartConfirmTitle: 'Restart Steam?',
  restartConfirmBody: 'Restarting Steam stops any downloads in progress and closes running Steam games.',
  cancel: 'Cancel',
  directSetFailed: "Couldn't change Steam's debug setting.",
  restartFailed: "Couldn't restart Steam.",
} as const;

export const launcherLabels = { steam: 'Steam', battlenet: 'Battle.net' } as const;

export const updateActionLabels = {
  update: 'Update',
  pause: 'Pause',
  'open-steam': 'Open in Steam',
  'open-battlenet': 'Update in Battle.net',
} as const;

/** Texts of the codes the Steam control commands reject with; other codes fall back to the action's text. */
export const steamErrorTexts: Record<string, string> = {
  steam_not_installed: "Steam isn't installed on this machine.",
  steam_not_connected: "Couldn't reach Steam. Check that Steam is running with direct updates connected.",
  steam_store_missing: "Steam's download list wasn't found. Steam may have changed; try Open in Steam.",
};

export const updateFailureTexts = {
  battlenetNotInstalled: "Battle.net isn't installed on this machine.",
  openBattlenet: "Couldn't open Battle.net.",
  openSteam: "Couldn't open Steam.",
  start: "Couldn't start the update.",
  pause: "Couldn't pause the update.",
  startAll: "Couldn't start the updates.",
} as const;

/** Labels of the genre table, by Steam store tag id. */
export const genreLabels: Record<number, string> = {
  19: 'Action',
  21: 'Adventure',
  122: 'RPG',
  9: 'Strategy',
  599: 'Simulation',
  1774: 'Shooter',
  699: 'Racing',
  701: 'Sports',
  1743: 'Fighting',
  1625: 'Platformer',
  1664: 'Puzzle',
  1667: 'Horror',
  1662: 'Survival',
  128: 'Massively Multiplayer',
  597: 'Casual',
  492: 'Indie',
  113: 'Free to Play',
  493: 'Early Access',
};

export const sortLabels = {
  name: 'Name',
  last_played: 'Last played',
  playtime: 'Playtime',
} as const;

/** Texts of the Library tab. */
export const libraryText = {
  loadingLibrary: 'Loading library',
  loadFailed: 'Could not load your Steam library.',
  tryAgain: 'Try again',
  emptyLibrary: 'Your library has no games yet. If you just made your Steam profile public, refresh below.',
  refresh: 'Refresh',
  refreshing: 'Refreshing\u2026',
  noMatches: 'No games match your filters.',
  modeCaption: 'Mode',
  modeAll: 'All games',
  modeMultiplayer: 'Multiplayer',
  installedCaption: 'Installed',
  installedAll: 'All',
  installedOnly: 'Installed',
  notInstalled: 'Not installed',
  sortCaption: 'Sort',
  sortMenu: 'Sort by',
  sortLabelPrefix: 'Sort by ',
  viewCaption: 'View',
  viewList: 'List',
  viewCovers: 'Covers',
  countJoin: ' of ',
  filters: 'Filters',
  filtersLoading: 'Category data is still loading.',
  genreGroup: 'Genre',
  filtersNote: 'Any genre, all other filters',
  clear: 'Clear',
  tags: 'Tags',
  searchTags: 'Search tags',
  tagsLoading: 'Tag data is still loading.',
  noMatchingTags: 'No matching tags.',
  tagsNote: 'Games must match all selected',
  activeSuffix: ' active',
  multi: 'Multi',
  multiTip: 'Supports multiplayer',
  unknownMark: '?',
  unknownRowTip: 'Multiplayer support not known yet',
  unknownTip: 'Multiplayer status unknown',
  steam: 'Steam',
  battlenet: 'Battle.net',
  playedSuffix: ' played',
  lastPlayedPrefix: 'Last played ',
  onDiskSuffix: ' on disk',
  detailJoin: ' \u00b7 ',
  updatePending: 'Update pending',
  updateShort: 'Update',
  updateTipSuffix: ' reports an update is available',
  playing: 'Playing',
  playingNow: 'Playing now',
  installed: 'Installed',
  gameActions: 'Game actions',
  openStorePage: 'Open Steam store page',
  patchNotes: 'Patch notes',
  copySteamId: 'Copy SteamID',
  copyStoreUrl: 'Copy store URL',
  lighting: 'Lighting\u2026',
  uninstall: 'Uninstall\u2026',
} as const;

/** Texts of the game details dialog. */
export const detailsText = {
  close: 'Close',
  openStorePage: 'Open Steam store page',
  notOwned: 'Not owned',
  installSize: 'Install size',
  steamPrice: 'Steam price',
  totalPlaytime: 'Total playtime',
  none: '\u2014',
  lastPlayedOn: 'Last played on',
  thisMachineSuffix: ' (this machine)',
  owners: 'Owners',
  play: 'Play',
  install: 'Install',
  installTip: "Opens Steam's install dialog",
  updateStarted: 'Update started',
  update: 'Update',
  updateInSteam: 'Update in Steam',
  updateInBattlenet: 'Update in Battle.net',
  more: 'More',
  openInSteam: 'Open in Steam',
  openInBattlenet: 'Open in Battle.net',
  steamNotInstalled: "Steam isn't installed on this machine.",
  steamFailed: "Couldn't open Steam.",
  battlenetNotInstalled: "Battle.net isn't installed on this machine.",
  battlenetFailed: "Couldn't open Battle.net.",
} as const;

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

export const accentLabels = {
  sky: 'Sky',
  violet: 'Violet',
  emerald: 'Emerald',
  rose: 'Rose',
  amber: 'Amber',
  slate: 'Slate',
} as const;

/** Texts of the Lounge: its layer, menus, details, statuses and now-playing overlay. */
export const loungeText = {
  loading: 'Loading\u2026',
  installed: 'Installed',
  recent: 'Recently played',
  friends: 'Friends are playing',
  all: 'All games',
  sortPrefix: 'Sort: ',
  menu: 'Menu',
  resume: 'Resume',
  updates: 'Updates',
  themePrefix: 'Theme: ',
  exit: 'Exit Lounge',
  select: 'Select',
  close: 'Close',
  back: 'Back',
  previous: 'Previous',
  next: 'Next',
  turn: 'Turn',
  play: 'Play',
  install: 'Install',
  more: 'More',
  openInSteam: 'Open in Steam',
  controllerLayout: 'Controller layout',
  patchNotes: 'Patch notes',
  uninstall: 'Uninstall\u2026',
  updateInBattlenet: 'Update in Battle.net',
  openInBattlenet: 'Open in Battle.net',
  launcher: 'Launcher',
  battlenet: 'Battle.net',
  playtime: 'Playtime',
  lastPlayed: 'Last played',
  onDisk: 'On disk',
  chipInstalled: 'Installed',
  chipNotInstalled: 'Not installed',
  chipUpdatePending: 'Update pending',
  neverPlayed: 'Never played',
  minutesSuffix: ' minutes',
  hoursSuffix: ' hours',
  startingInBattlenet: 'Starting in Battle.net\u2026',
  openingBattlenet: 'Opening Battle.net\u2026',
  battlenetNotInstalled: "Battle.net isn't installed on this machine.",
  battlenetFailed: "Couldn't open Battle.net.",
  startingInSteam: 'Starting in Steam\u2026',
  openingSteam: 'Opening Steam\u2026',
  startingSteam: 'Starting Steam\u2026',
  steamNotInstalled: "Steam isn't installed on this machine.",
  steamFailed: "Couldn't open Steam.",
  nowPlaying: 'Now playing',
  comeBack: 'Lumenhaven will come back when you quit the game.',
  keyboardPrefix: 'Keyboard: ',
  updatesNeedRestart: 'Steam needs a restart before updates can start from here.',
  updatesOpenInSteam:
    'Steam updates open in Steam. To start them here, turn on direct Steam updates in the desktop Updates view.',
  updateAll: 'Update all',
} as const;

/** The Lounge's themes in menu order, with the settings picker's descriptions. */
export const loungeThemes = [
  { key: 'grid', label: 'Grid', description: 'Large cover grid with category tabs' },
  { key: 'mediabar', label: 'Media bar', description: 'Inspired by the PS3: a category bar with game lists' },
  { key: 'shelf', label: 'Game shelf', description: 'Game cases on store shelves' },
  { key: 'bookshelf', label: 'Bookshelf', description: 'Game spines on wooden bookshelves' },
] as const;

/** Texts of the Lounge's media bar and its options panel. */
export const mediaBarText = {
  genres: 'Genres',
  gamesSuffix: ' games',
  neverPlayed: 'Never played',
  minPlayed: ' min played',
  hoursPlayed: ' h played',
  updatePending: 'Update pending',
  notInstalled: 'Not installed',
  options: 'Options',
  open: 'Open',
  backTo: 'Back to ',
  information: 'Information',
  status: 'Status',
  update: 'Update',
  pending: 'Pending',
  optionsSuffix: ' options',
} as const;

/** Texts of the Lounge's game shelf. */
export const shelfText = {
  aisle: 'Aisle ',
  empty: 'This aisle is empty.',
  newRelease: 'New release',
  update: 'Update',
  ready: 'ready',
  staff: 'Staff',
  pick: 'pick',
  installed: 'Installed',
  rentMe: 'Rent me',
  details: 'Details',
} as const;

/** Texts of the Lounge's bookshelf and its open book. */
export const bookshelfText = {
  empty: 'This bookcase is empty.',
  contents: 'Contents',
  aboutThisGame: 'About this game',
  playedThroughBattlenet: 'Played through Battle.net.',
  noDescription: 'No store description.',
  developedBy: 'Developed by ',
  publishedBy: 'Published by ',
  updatePendingSuffix: ' \u00b7 Update pending',
  numerals: ['i', 'ii', 'iii'],
} as const;

/** Texts of the Lounge's grid. */
export const gridText = {
  categories: 'Categories',
  empty: 'No games here.',
  details: 'Details',
  update: 'Update',
  notInstalled: 'Not installed',
} as const;
