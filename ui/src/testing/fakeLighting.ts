/**
 * The fake program's lighting: discovery, status, calibration, game themes, auto palettes and wallpaper
 * colours as plain data, and the twelve lighting commands over them. Writes land in the data, so a later
 * read answers what was written. `lightingScenario` is a rich house with the feature on.
 */
import type { CalibrationView, Correction, LightingDiscovery, LightingStatus, Theme } from '../data/lighting/types';
import type { AccountStatus } from '../data/account/types';
import type { SettingsRecord } from '../data/types';
import type { FamilyHandler } from './fakeProgram';
import { defaultSettings } from './settingsDefaults';

export interface LightingScript {
  discovery: LightingDiscovery;
  status: LightingStatus;
  calibration: Correction[];
  /** Game themes by app id; a missing id has none. */
  themes: Record<number, Theme>;
  /** Auto palettes by app id; a missing id answers null. */
  palettes: Record<number, string[] | null>;
  wallpaper: string[];
  /** The code lighting_govee_key_set rejects with; null stores the key. */
  goveeKeyError: string | null;
  /** The last view lighting_calibrate received (null: calibration ended). */
  calibrateView: CalibrationView | null;
  /** The last app id lighting_select received. */
  selected: number | null;
}

/** What the program answers while the account has no lighting feature. */
export function defaultLightingScript(): LightingScript {
  return {
    discovery: { supported: false, sources: [], govee_groups: [], govee_lan: [], govee_key: false },
    status: { active: null, app_id: null, theme: null, color: null, sources: [], problems: [] },
    calibration: [],
    themes: {},
    palettes: {},
    wallpaper: [],
    goveeKeyError: null,
    calibrateView: null,
    selected: null,
  };
}

/** A game with a theme of its own, one with a three-colour palette and one whose palette is empty. */
export const THEMED_APP = 620;
export const PALETTE_APP = 730;
export const EMPTY_PALETTE_APP = 570;

/** Every source state, Govee with groups and LAN lights, an aura board and devices with fans. */
export function richLightingScript(): LightingScript {
  return {
    ...defaultLightingScript(),
    discovery: {
      supported: true,
      sources: [
        {
          source: 'icue',
          status: { state: 'connected' },
          devices: [
            { id: 'k70', name: 'K70 Keyboard', led_count: 104, fans: [] },
            { id: 'h150', name: 'H150i Cooler', led_count: 48, fans: [16, 16, 16] },
          ],
        },
        {
          source: 'aura',
          status: { state: 'connected' },
          devices: [
            { id: 'board', name: 'Strix Board', led_count: 8, fans: [] },
            { id: 'gpu', name: 'RTX Card', led_count: 12, fans: [4, 4] },
          ],
        },
        { source: 'chroma', status: { state: 'needs_action', reason: 'chroma_apps_off' }, devices: [] },
        {
          source: 'govee',
          status: { state: 'connected' },
          devices: [
            { id: 'g1', name: 'Floor Lamp', led_count: 1, fans: [] },
            { id: 'g2', name: 'Desk Bar', led_count: 1, fans: [] },
            { id: 'g3', name: 'Ceiling', led_count: 1, fans: [] },
            { id: 'g4', name: 'Strip', led_count: 1, fans: [] },
          ],
        },
        { source: 'dualsense', status: { state: 'not_installed' }, devices: [] },
      ],
      govee_groups: [
        { name: 'Living room', members: ['g1', 'g2', 'g9'] },
        { name: 'Office', members: ['g2', 'g3'] },
        { name: 'Garage', members: ['g9'] },
      ],
      govee_lan: ['g1', 'g2'],
      govee_key: false,
    },
    calibration: [{ source: 'icue', device_id: 'h150', fan: 0, gain: [0.8, 1, 0.5] }],
    themes: { [THEMED_APP]: { effect: 'sync', colors: ['#ff8800', '#00ff88'], brightness: 80, vividness: 'vivid' } },
    palettes: { [PALETTE_APP]: ['#112233', '#445566', '#778899'], [EMPTY_PALETTE_APP]: [] },
    wallpaper: ['#334455', '#667788'],
  };
}

const lightingAccount: AccountStatus = {
  signedIn: true,
  steamId: null,
  deviceName: 'Desk',
  features: ['lighting'],
  enabledFeatures: ['lighting'],
  channel: 'live',
};

/** The rich house with the account's lighting feature and the lighting_enabled setting on. */
export function lightingScenario(settings: Partial<SettingsRecord> = {}): {
  account: AccountStatus;
  lighting: LightingScript;
  settings: SettingsRecord;
} {
  return {
    account: structuredClone(lightingAccount),
    lighting: richLightingScript(),
    settings: {
      ...defaultSettings(),
      onboarding_completed: true,
      auto_update_check: false,
      lighting_enabled: true,
      ...settings,
    },
  };
}

type State = { lighting: LightingScript };

export const lightingHandlers: Record<string, FamilyHandler<State>> = {
  lighting_discover: (_a, s) => structuredClone(s.lighting.discovery),
  lighting_status: (_a, s) => structuredClone(s.lighting.status),
  lighting_wallpaper_colors: (_a, s) => structuredClone(s.lighting.wallpaper),
  lighting_theme_get: (args, s) => structuredClone(s.lighting.themes[Number(args.appId)] ?? null),
  lighting_theme_set(args, s) {
    const appId = Number(args.appId);
    if (args.theme === undefined || args.theme === null) delete s.lighting.themes[appId];
    else s.lighting.themes[appId] = structuredClone(args.theme) as Theme;
    return null;
  },
  lighting_auto_palette: (args, s) => structuredClone(s.lighting.palettes[Number(args.appId)] ?? null),
  lighting_calibration_get: (_a, s) => structuredClone(s.lighting.calibration),
  lighting_calibration_set(args, s) {
    s.lighting.calibration = structuredClone(args.corrections) as Correction[];
    return null;
  },
  lighting_calibrate(args, s) {
    s.lighting.calibrateView = (args.view as CalibrationView | undefined) ?? null;
    return null;
  },
  lighting_preview: () => null,
  lighting_select(args, s) {
    s.lighting.selected = typeof args.appId === 'number' ? args.appId : null;
    return null;
  },
  lighting_govee_key_set(args, s) {
    if (s.lighting.goveeKeyError !== null) throw s.lighting.goveeKeyError;
    s.lighting.discovery.govee_key = typeof args.key === 'string';
    return null;
  },
};
