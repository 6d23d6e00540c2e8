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
