/**
 * The page's lighting layer: the queries of discovery, status, wallpaper colours, game themes, auto palettes
 * and calibration, and the writes that go with them. Every screen that shows lighting reads through here.
 */
import { queryOptions, useQuery } from '@tanstack/react-query';
import type { CalibrationView, Correction, Theme } from './types';
import { call } from '../call';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';

export const STATUS_REFRESH_MS = 2_000;
export const WALLPAPER_REFRESH_MS = 10_000;

/** Asked again only by "Scan again" or a Govee key change, never because of its age. */
export function useLightingDiscoveryQuery(enabled: boolean) {
  return useQuery({
    queryKey: keys.lightingDiscovery,
    queryFn: () => call('lighting_discover'),
    staleTime: NEVER_STALE,
    enabled,
  });
}

/** Polled every 2 s while a screen asks for it. */
export function useLightingStatusQuery(enabled: boolean) {
  return useQuery({
    queryKey: keys.lightingStatus,
    queryFn: () => call('lighting_status'),
    refetchInterval: STATUS_REFRESH_MS,
    enabled,
  });
}

export function useWallpaperColorsQuery(enabled: boolean) {
  return useQuery({
    queryKey: keys.lightingWallpaper,
    queryFn: () => call('lighting_wallpaper_colors'),
    refetchInterval: WALLPAPER_REFRESH_MS,
    enabled,
  });
}

/** The game's own theme (null: none). A null app id asks nothing. */
export function useLightingThemeQuery(appId: number | null, { enabled = true }: { enabled?: boolean } = {}) {
  return useQuery({
    queryKey: keys.lightingTheme(appId ?? 0),
    queryFn: () => call('lighting_theme_get', { appId: appId ?? 0 }),
    staleTime: NEVER_STALE,
    enabled: enabled && appId !== null,
  });
}

/** Colours taken from the game's art (null: none found). A null app id asks nothing. */
export function useAutoPaletteQuery(appId: number | null, { enabled = true }: { enabled?: boolean } = {}) {
  return useQuery({
    queryKey: keys.lightingAutoPalette(appId ?? 0),
    queryFn: () => call('lighting_auto_palette', { appId: appId ?? 0 }),
    staleTime: NEVER_STALE,
    enabled: enabled && appId !== null,
  });
}

export const calibrationOptions = queryOptions({
  queryKey: keys.lightingCalibration,
  queryFn: () => call('lighting_calibration_get'),
  staleTime: NEVER_STALE,
});

export function useCalibrationQuery() {
  return useQuery(calibrationOptions);
}

export function usePreviewTheme() {
  return useCallMutation((theme: Theme) => call('lighting_preview', { theme }));
}

/** Stores a game's theme (null drops it); once stored, the cached theme is the one sent. */
export function useSetGameTheme(appId: number) {
  return useCallMutation((theme: Theme | null) => call('lighting_theme_set', { appId, theme }), {
    store: (client, _r, theme) => client.setQueryData(keys.lightingTheme(appId), theme),
  });
}

/** Replaces the stored corrections; once stored, the cached list is the one sent. */
export function useSaveCalibration() {
  return useCallMutation((corrections: Correction[]) => call('lighting_calibration_set', { corrections }), {
    store: (client, _r, corrections) => client.setQueryData(keys.lightingCalibration, corrections),
  });
}

/** Stores the Govee key (null forgets it); discovery is asked again once it is done. */
export function useSetGoveeKey() {
  return useCallMutation((key: string | null) => call('lighting_govee_key_set', { key }), {
    stale: [keys.lightingDiscovery],
  });
}

/** Shows the reference colour (null ends calibration). Failures show nothing. */
export async function sendCalibrationView(view: CalibrationView | null): Promise<void> {
  try {
    await call('lighting_calibrate', { view });
  } catch {
    // The devices keep what they showed; the screen has nothing to add.
  }
}

/** Tells the program which game the Lounge has selected (null: none). Failures show nothing. */
export async function sendLightingSelect(appId: number | null): Promise<void> {
  try {
    await call('lighting_select', { appId });
  } catch {
    // The next change sends again.
  }
}
