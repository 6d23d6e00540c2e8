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
