/**
 * Texts of the start gates, the frame and the pieces every screen shares.
 * Every text byte for byte; functions build the texts that carry a value.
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
  partFailed: 'This part of Lumenhaven could not be loaded. Restart Lumenhaven to try again.',
  pageFailed: 'Lumenhaven could not show this window. Restart Lumenhaven to try again.',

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
  estimateTip: (samples: number, mbps: number) => `Based on ${samples} reported installs at ${mbps.toFixed(1)} Mbps`,
};
