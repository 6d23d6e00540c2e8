/** The records of the lighting commands, as the program sends and takes them. */

export type LightingEffect = 'static' | 'breathing' | 'cycle' | 'gradient' | 'sync' | 'wallpaper';
export type Vividness = 'subtle' | 'balanced' | 'vivid';

/** One theme: one to three "#rrggbb" colours; vividness only with the effect sync. */
export interface Theme {
  effect: LightingEffect;
  colors: string[];
  brightness: number;
  vividness?: Vividness;
}

export type LightingSourceName = 'icue' | 'aura' | 'chroma' | 'govee' | 'dualsense';
export type SourceState = 'connected' | 'needs_action' | 'not_installed';

export interface LightingDevice {
  id: string;
  name: string;
  led_count: number;
  /** One entry per fan; only the length counts. */
  fans: unknown[];
}

export interface DiscoveredSource {
  source: LightingSourceName;
  status: { state: SourceState; reason?: string | null };
  devices: LightingDevice[];
}

export interface LightingDiscovery {
  supported: boolean;
  sources: DiscoveredSource[];
  govee_groups: Array<{ name: string; members: string[] }>;
  govee_lan: string[];
  govee_key: boolean;
}

export interface LightingStatus {
  active: string | null;
  app_id: number | null;
  theme: Theme | null;
  color: string | null;
  sources: string[];
  problems: Array<{ source: string; reason: string }>;
}

/** fan 0 is the whole device, 1 to n a single fan. */
export interface CalibrationTarget {
  source: string;
  device_id: string;
  fan: number;
}

/** Gains 0 to 1 for red, green and blue. */
export interface Correction extends CalibrationTarget {
  gain: [number, number, number];
}

export interface CalibrationView {
  color: string;
  corrections: Correction[];
  only: CalibrationTarget[] | null;
}
