/**
 * The texts of the Settings overlay, byte for byte, kept beside the page's other texts. Functions build the
 * texts that carry a value. "…" is U+2026, "·" U+00B7, "→" U+2192 and "—" U+2014; apostrophes are straight.
 */
export const settingsText = {
  title: 'Settings',
  close: 'Close',
  closeLabel: 'Close settings',
  sectionsLabel: 'Settings sections',
  moreInformation: 'More information',
  whatGetsShared: 'What gets shared when this is on',
  optIn: '(opt-in)',

  // Appearance: Theme
  themeTitle: 'Theme',
  themeText: 'Pick a color for the app background and accents. The choice is saved and applied immediately.',
  customBackground: 'Custom background',
  customBackgroundText:
    'Use any PNG, JPEG, or WebP image (max 50 MB) as the app backdrop. Lumenhaven keeps its own copy, so moving or deleting the original is fine. A dark overlay is applied automatically so text stays legible.',
  uploadImage: 'Upload image',
  replaceImage: 'Replace image',
  useGradient: 'Use gradient',
  imagesFilter: 'Images',
  overlayDarknessLabel: 'Background overlay darkness',

  // Appearance: Lounge
  loungeTitle: 'Lounge',
  loungeText:
    'Lounge is a fullscreen, controller-friendly library for the TV. Toggle it with F11 or by holding Select + Start on a controller.',
  openLounge: 'Open Lounge',
  loungeThemeLabel: 'Lounge theme',
  shelves: 'Shelves',
  shelfStyleLabel: 'Game shelf style',
  sounds: 'Sounds',
  soundVolumeLabel: 'Lounge sound volume',
  soundStyleLabel: 'Lounge sound style',
  startInLounge: 'Start in Lounge',
  startInLoungeHint:
    'If Lumenhaven starts hidden in the tray, Lounge opens when you first show the window. Lounge always opens when Steam starts Lumenhaven from Big Picture or Game Mode.',
  quitOnPlay: 'Quit when a game starts',
  quitOnPlayHint:
    "In Game Mode, Lumenhaven closes a few seconds after Play so the game gets the Deck's full CPU, GPU and memory. Turn this off to come back to Lumenhaven when the game ends.",

  // Notifications
  updateNotificationsTitle: 'Game update notifications',
  updateNotificationsText:
    "Lumenhaven checks your installed games every 30 minutes and notifies you when one has an update waiting. Clicking the notification opens Steam's Downloads page.",
  notifyUpdates: 'Notify me when installed games have updates',
  notifyUpdatesHint: 'While this is on, closing the window keeps Lumenhaven running in the tray.',
  launchAtLogin: 'Launch Lumenhaven at login',
  launchAtLoginHint: 'Starts hidden in the tray.',

  // Connection
  speedTitle: 'Connection speed',
  speedTextLead:
    'Measure your download speed so Lumenhaven can estimate how long uninstalled games will take to download. The test runs five 10 MB samples against',
  speedTextTail: ' (~50 MB total); never runs without this button.',
  mbpsSuffix: ' Mbps',
  measuredPrefix: 'Measured ',
  olderThanDay: ' \u00b7 older than 24h',
  loadingSpeed: 'Loading last speed test',
  notMeasured: 'Not measured yet.',
  testConnection: 'Test Connection',
  measuring: 'Measuring\u2026',
  testFailedPrefix: 'Test failed: ',

  // Privacy
  sizesTitle: 'Share install sizes',
  sizesTip:
    'Lumenhaven sends the on-disk size of your installed Steam games to the community pool so others can estimate download times for uninstalled games. Only app ID, size in bytes, and platform are sent \u2014 never your SteamID, name, or game list.',
  sizesCheckbox: 'Contribute install-size observations ',
  lastSubmittedPrefix: 'Last submitted ',
  noSubmissions: 'No submissions yet',
  optedOut: 'opted out',
  submitNow: 'Submit now',
  submitting: 'Submitting\u2026',
  playTitle: 'Play activity',
  playTip:
    "Lumenhaven sends this machine's name, its platform, and the last time you launched each installed game so you can see what you last played on each of your computers. It's tied to your Steam API key and only you can see it \u2014 never your friends, your playtime, or the key itself. Turning this off deletes this machine's data.",
  playSync: 'Sync play activity across my machines',
  machineName: "This machine's name",
  save: 'Save',
  saving: 'Saving\u2026',
  errorReportsTitle: 'Error reports',
  errorReportsTip:
    'Lumenhaven keeps a local log of errors so you can share it if something goes wrong. With sharing on, new entries are also sent to morvaine-api. Each entry contains an error code, the module that raised it, your Lumenhaven version, your OS, and an anonymous client UUID \u2014 never SteamIDs, persona names, error messages, or your API key.',
  shareErrors: 'Share error reports ',
  localLogPrefix: 'Local log: ',
  localLogPath: '<app_data_dir>/logs/error.log',
  viewLocalLog: 'View local log',

  // Account: Steam Web API key
  accountTitle: 'Account',
  accountText:
    'Your Steam Web API key is stored in your system keychain and never leaves this machine except to talk to Steam.',
  apiKeyPrefix: 'API key: ',
  keySaved: 'Saved',
  keyNotSet: 'Not set',
  replaceKey: 'Replace API key',
  newKeyPlaceholder: 'Paste new Steam Web API key',
  saveKey: 'Save key',
  validatingKey: 'Validating\u2026',
  cancel: 'Cancel',
  signOut: 'Sign out',
  signOutForget: 'Sign out and forget key',
  signOutForgetTip: 'Signs out and removes the API key from your system keychain',
  errorPrefix: 'Error: ',

  // Account: product account
  productTitle: 'Lumenhaven account',
  productTextLead: 'Sign this device in to your ',
  productTextTail: ' account with Steam. Your account can unlock beta features on this device.',
  steamIdLabel: 'SteamID',
  thisDevice: 'This device',
  features: 'Features',
  noFeatures: 'None',
  betaOff: 'Beta features are off in this build.',
  signOutDevice: 'Sign out of this device',
  signIn: 'Sign in',
  gettingCode: 'Getting a code\u2026',
  signInQrAlt: 'QR code for the sign-in link',
  goTo: 'On your phone or computer, go to',
  enterCode: ', sign in with Steam and enter:',
  expiresIn: 'Expires in ',
  waitingApproval: '. Waiting for approval\u2026',
  codeExpired: 'That code expired.',
  openInBrowser: 'Open in browser',
  newCode: 'New code',

  // Account: game data, store region, app updates, about
  gameDataTitle: 'Game data',
  libraryRow: 'Library',
  updatedPrefix: 'Updated ',
  notLoaded: 'Not loaded yet',
  cachedPrefix: 'Cached \u00b7 ',
  refreshLibrary: 'Refresh library',
  refreshing: 'Refreshing\u2026',
  metadataRow: 'Metadata',
  metadataUpdating: 'Updating\u2026',
  metadataFresh: 'Up to date',
  metadataBarLabel: 'Game metadata refresh',
  metadataText:
    'Multiplayer flags and current Steam prices refresh in the background after your library loads. The bar animates while a refresh is in flight; otherwise the local cache is fresh.',
  regionTitle: 'Store region',
  regionText:
    "Prices for games you don't own come from this country's Steam store. Automatic uses the country on your Steam profile when it's public, otherwise the United States.",
  regionAutomatic: 'Automatic',
  updatesTitle: 'App updates',
  updatesText: 'Lumenhaven checks GitHub for new releases. Updates are signed with a key embedded in this build.',
  autoCheck: 'Check for updates automatically (once per day)',
  checkForUpdates: 'Check for updates',
  checking: 'Checking\u2026',
  updateAvailablePrefix: 'Update available: v',
  upToDate: 'Up to date',
  checkFailed: 'Check failed',
  checkFailedTip: 'Why the update check failed',
  lastCheckedPrefix: 'Last checked ',
  neverChecked: 'Never checked',
  aboutTitle: 'About',
  loadingVersion: 'Loading version',

  // Remote
  remoteTitle: 'Lumenhaven Remote',
  remoteTipLabel: 'How Lumenhaven Remote works',
  remoteTip:
    "The Lumenhaven Remote phone app shows what's running on this computer. It only works on your local network: nothing goes through the internet, and only phones you pair here can connect. The connection is encrypted, and your phone checks it's talking to this computer.",
  allowRemote: 'Allow Lumenhaven Remote',
  allowRemoteHint:
    "Phones on this network that you pair can see what's running. If this computer has a firewall, it must let Lumenhaven accept connections from the local network (ports 47630–47639, and mDNS on port 5353), or phones can't connect.",
  remoteStartFailed: "Couldn't start Lumenhaven Remote.",
  noPhones: 'No phones connected',
  pairPhone: 'Pair a phone',
  pairFailed: "Couldn't start pairing. Try turning Lumenhaven Remote off and on.",
  pairQrAlt: 'QR code for pairing a phone',
  scanCode: 'Open Lumenhaven Remote on your phone and scan this code.',
  worksForOne: 'Works for one phone. Expires in ',
  achievements: 'Achievement notifications',
  achievementsHint: 'When you unlock a Steam achievement, paired phones and TVs show it.',
  tvTitle: 'Show on a TV',
  tvText: "Roku TVs with the Lumenhaven channel show what's playing here, and become a screensaver too.",
  findTvs: 'Find TVs',
  lookAgain: 'Look again',
  lookingForTvs: 'Looking for TVs\u2026',
  tvSearchFailed: "Couldn't search for TVs.",
  noTvs: 'No Roku TVs found.',
  send: 'Send',
  sending: 'Sending\u2026',
  installChannel: 'Install the Lumenhaven channel first',
  pairedTitle: 'Paired phones and TVs',
  lastSeen: ' \u00b7 last seen',
  never: 'never',
  remove: 'Remove',
} as const;

/** Texts of the Account section's key form, by the code of a refused key. */
export const replaceKeyErrorTexts: Record<string, string> = {
  invalid_api_key: 'Steam rejected that key. Your previous key is still active.',
  empty_key: 'Please paste a key before saving.',
  network_error: 'Could not reach Steam. Try again in a moment.',
  steam_error: 'Steam returned an unexpected error.',
  key_store_error: 'Could not save the key to your system keychain.',
};

export const backgroundErrorTexts: Record<string, string> = {
  background_too_large: 'Image must be 50 MB or smaller.',
  background_unsupported_format: 'Use a PNG, JPEG, or WebP image.',
};
export const backgroundErrorFallback = "Couldn't use that image.";

export const tvSendErrorTexts: Record<string, string> = {
  tv_control_off:
    'The TV refused. On the TV, turn on Settings \u2192 System \u2192 Advanced system settings \u2192 Control by mobile apps.',
  tv_no_channel: "The Lumenhaven channel isn't installed on that TV.",
  tv_unreachable: "Couldn't reach the TV. Is it on?",
  tv_other_network: 'That TV is on a different network from this computer.',
  remote_off: 'Turn on Allow Lumenhaven Remote first.',
};

export const platformLabels: Record<string, string> = {
  ios: 'iPhone',
  android: 'Android',
  desktop: 'Desktop',
  roku: 'Roku TV',
};

export const featureLabels: Record<string, string> = {
  lighting: 'Game lighting',
};

export const settingsTextFor = {
  overlayDarkness: (percent: number) => `Overlay darkness (${percent}%)`,
  signInUnreachable: (domain: string) => ` Can't reach ${domain} right now; still trying.`,
  signInFailed: (domain: string) => `Couldn't reach ${domain}. Try again in a moment.`,
  phonesConnected: (count: number) => `${count} ${count === 1 ? 'phone' : 'phones'} connected`,
  paired: (name: string) => `Paired ${name}.`,
  sentTo: (name: string) => `Sent to ${name}.`,
  sendToLabel: (name: string) => `Send to ${name}`,
  sendFailed: (name: string) => `Couldn't send to ${name}.`,
  removeLabel: (name: string) => `Remove ${name}`,
  sizesSummary: (submitted: number, skipped: number, failed: number) =>
    `${submitted} sent, ${skipped} skipped${failed > 0 ? `, ${failed} failed` : ''}`,
};
