/**
 * The texts of game lighting (the Settings section, the theme editor and the details block), byte for byte.
 * "…" is U+2026 and "→" U+2192; apostrophes are straight.
 */
import type { LightingEffect, LightingSourceName, SourceState, Vividness } from '../data/lighting/types';

export const lightingText = {
  title: 'Game lighting',
  unsupported: 'Game lighting is available on Windows.',
  intro:
    "Change your RGB lights to each game's colours while it runs, then hand them back to your lighting apps when it closes.",
  enable: 'Enable game lighting',
  sources: 'Lighting sources',
  scanAgain: 'Scan again',
  scanning: 'Scanning\u2026',
  looking: 'Looking for lighting devices\u2026',
  lightsSuffix: ' lights',

  boardTitle: 'Motherboard between games',
  boardText: "The motherboard can't report its own lighting, so Lumenhaven sets it to this when a theme ends.",
  boardOff: 'Off',
  boardColour: 'Colour',
  boardPickerLabel: 'Motherboard colour between games',
  boardChoiceLabel: 'Motherboard between games',

  triggerTitle: 'Change lights',

  syncTitle: 'Screen sync',
  syncText:
    "How themes set to Sync to screen pick a colour from your main monitor. A game's own theme can override this.",
  syncAll: 'Sync every game to the screen',
  syncAllHint: 'Running games use Sync to screen instead of their own themes. Also in the top bar.',
  captureMethod: 'Capture method',

  defaultTheme: 'Use a theme when no game is running',
  defaultThemeHint: 'Otherwise your lighting apps keep control between games.',
  save: 'Save',

  goveeTitle: 'Govee lights',
  goveeText:
    'Room lights hold one colour while a game is running or selected, and go back to how they were between games.',
  goveeColourLabel: 'Govee colour',
  goveeKeyTitle: 'Govee API key',
  goveeKeySaved: 'Saved. Lights without LAN Control and your Govee Home groups are listed below.',
  forgetKey: 'Forget key',
  goveeKeyLabel: 'Govee API key',
  goveeKeyPlaceholder: 'Paste your key',
  saveKey: 'Save key',
  checking: 'Checking\u2026',
  goveeKeyHint:
    "Optional. Reaches lights without LAN Control and your groups through Govee's servers. Get one in the Govee Home app under Profile \u2192 Settings \u2192 Apply for API Key.",
  goveeGroups: 'Govee groups',
  goveeLightsLabel: 'Govee lights',

  calibrationTitle: 'Match colours',
  calibrationText:
    'If some lights show a colour differently from the rest, turn down their red, green or blue until they match.',
  matchColours: 'Match colours',
  referenceColour: 'Reference colour',
  pickLights: ' Pick the lights that look different, then turn their colours down until they match the rest.',
  all: 'All',
  select: 'Select',
  onlySelected: 'Light only the selected ones',
  selectToAdjust: 'Select a device or fan to adjust it.',
  resetSelected: 'Reset selected',
  discardAndClose: 'Discard and close',
  close: 'Close',
  calibrationSaveFailed: "Couldn't save these corrections.",

  effectLabel: 'Lighting effect',
  syncEffectText:
    'Your lights follow the colour on your main monitor and go dark in dark scenes. The colours below show until screen capture starts.',
  vividnessLabel: 'Vividness',
  useSetting: 'Use setting',
  wallpaperEffectText:
    "Your lights take the main colour of your main monitor's wallpaper and follow it when a slideshow changes picture. The colour below shows when no wallpaper colour can be found, such as with Spotlight or animated wallpapers.",
  wallpaperColours: 'Wallpaper colours:',
  noWallpaperColour: 'No colour found in the current wallpaper.',
  removeColourTip: 'Remove colour',
  addColour: 'Add colour',
  brightness: 'Brightness',
  preview: 'Preview for 10 seconds',

  detailsCaption: 'Lighting',
  edit: 'Edit',
  cancel: 'Cancel',
  useAuto: 'Use Auto colours',
  findingColours: "Finding colours in the game's art\u2026",
  autoFromArt: "Auto, from the game's art ",
  usesDefault: 'Uses the default theme',
  noTheme: 'No theme: your lights stay as they are',
  themeSaveFailed: "Couldn't save this theme.",
} as const;

export const effectOptions: ReadonlyArray<{ value: LightingEffect; label: string }> = [
  { value: 'static', label: 'Static' },
  { value: 'breathing', label: 'Breathing' },
  { value: 'cycle', label: 'Colour cycle' },
  { value: 'gradient', label: 'Gradient' },
  { value: 'sync', label: 'Sync to screen' },
  { value: 'wallpaper', label: 'Wallpaper colours' },
];

export const vividnessOptions: ReadonlyArray<{ value: Vividness; label: string; hint: string }> = [
  {
    value: 'subtle',
    label: 'Subtle',
    hint: 'A plain average of the scene: an ambient glow that stays out of the way.',
  },
  { value: 'balanced', label: 'Balanced', hint: 'Favours colourful areas with a moderate boost.' },
  { value: 'vivid', label: 'Vivid', hint: "Leans hard toward the scene's most colourful areas." },
];

export const slotLabels = ['Primary', 'Secondary', 'Accent'] as const;
export const extraSlotLabel = 'Colour';

export const sourceLabels: Record<LightingSourceName, string> = {
  icue: 'Corsair iCUE',
  aura: 'ASUS Aura (graphics card, motherboard)',
  chroma: 'Razer Chroma',
  govee: 'Govee',
  dualsense: 'DualSense lightbar',
};

export const stateBadges: Record<SourceState, string> = {
  connected: 'Connected',
  needs_action: 'Needs attention',
  not_installed: 'Not found',
};

export const problemTexts: Record<string, string> = {
  icue_not_running:
    'Open iCUE, turn on Settings \u2192 General \u2192 Enable SDK, and approve Lumenhaven when iCUE asks.',
  icue_no_devices: 'iCUE shared no devices. Turn off Device Memory Mode on each Corsair device in iCUE.',
  icue_sdk_missing: "Corsair's iCUE SDK library wasn't found next to Lumenhaven.",
  govee_no_lan_devices: 'No Govee lights answered. Turn on LAN Control for each light in the Govee Home app.',
  govee_port_busy: "Another app is using Govee's LAN port. Close Govee Desktop and scan again.",
  govee_key_invalid: 'Govee rejected the API key. Check it, or request a new one in the Govee Home app.',
  govee_cloud_unreachable: "Couldn't reach Govee's servers. Check your connection and scan again.",
  dualsense_bluetooth: 'Connect the DualSense with a USB cable. Bluetooth lightbar control is not supported yet.',
  chroma_apps_off:
    'Chroma Apps is turned off in Synapse, so your Razer lights ignore Lumenhaven. Turn it on under Chroma \u2192 Chroma Apps.',
  chroma_access_revoked:
    'Synapse took your Razer lights back from Lumenhaven. Check that Lumenhaven is switched on under Chroma \u2192 Chroma Apps.',
  probe_failed: 'Something went wrong while checking this source. Scan again.',
};

export const sourceTips: Partial<Record<LightingSourceName, string>> = {
  aura: "While iCUE is running it drives your ASUS hardware instead, so this lights the graphics card and motherboard when iCUE isn't running.",
  chroma: 'If Razer devices ignore Lumenhaven, switch it on in Synapse under Chroma \u2192 Chroma Apps.',
};

export const triggerOptions = [
  { value: 'launch', label: 'When a game launches', hint: 'Lights change once the game is running.' },
  {
    value: 'big_screen',
    label: 'When a game is selected in Lounge',
    hint: 'Lights follow the game you land on in Lounge and stay with it when it launches.',
  },
] as const;

export const captureOptions = [
  { value: 'gpu', label: 'GPU downscale', tip: 'The GPU averages each frame down to a small image before reading it.' },
  { value: 'grid', label: 'Grid sample', tip: 'Reads the whole frame and samples it on a grid.' },
] as const;

export const goveeColourOptions = [
  { value: 'game', label: "The game's colour", hint: "Its theme's main colour, or its cover's when it has none." },
  { value: 'wallpaper', label: "The wallpaper's colour", hint: "Your main monitor's wallpaper." },
] as const;

export const goveeKeyErrorTexts: Record<string, string> = {
  govee_key_invalid: 'Govee rejected that key.',
  govee_cloud_unreachable: "Couldn't reach Govee's servers. Try again.",
  key_store: "Couldn't save the key on this PC.",
};

export const referenceColours = [
  { color: '#ff00ff', label: 'Magenta', hint: 'Start here: balance red against blue.' },
  { color: '#ffffff', label: 'White', hint: 'Then set green.' },
  { color: '#ff0000', label: 'Red', hint: 'Last, check nothing looks off.' },
] as const;

/** What the status line says the lights show, by the status's active value; anything else is the default theme. */
export const activeTexts: Record<string, string> = {
  game: "the running game's theme",
  calibrate: 'a reference colour',
  preview: 'a preview',
};
export const activeDefault = 'the default theme';

export const channelLabels = ['Red', 'Green', 'Blue'] as const;

export const lightingTextFor = {
  savedCorrections: (count: number) => ` ${count} saved ${count === 1 ? 'correction' : 'corrections'}.`,
  fans: (count: number) => ` (${count} fans)`,
  slotColourLabel: (slot: string) => `${slot} colour`,
  removeSlotLabel: (slot: string) => `Remove ${slot.toLowerCase()} colour`,
  shownSwatch: (color: string) => `${color} (shown)`,
  groupChip: (name: string, count: number) => `${name} (${count})`,
  wholeDeviceLabel: (name: string) => `${name}, whole device`,
  fanLabel: (name: string, fan: number) => `${name}, fan ${fan}`,
  strengthLabel: (channel: string) => `${channel} strength`,
  showing: (label: string) => `Everything is showing ${label.toLowerCase()}. `,
  statusLine: (what: string, sources: string[]) =>
    `Showing ${what} on ${sources.length > 0 ? sources.join(', ') : 'no sources'}.`,
};
