/** The neon look's glow: the focused Steam game's lighting colour, asked 400 ms after the focus settles. */
import { useEffect, useState } from 'react';
import type { GameEntry } from '../../../../data/library/types';
import { useAutoPaletteQuery, useLightingThemeQuery } from '../../../../data/lighting/queries';
import { useHasAccountFeature } from '../../../../data/account/queries';
import { useSettingsQuery } from '../../../../data/settings/queries';
import { glowColour, type LightingTheme } from './glowColour';
import type { ShelfLook } from './stickers';

export const GLOW_DELAY_MS = 400;

/** The Steam game whose lighting is asked: it follows the focus 400 ms late and stays on a non-Steam focus. */
function useSettledSteamId(enabled: boolean, focused: GameEntry | null): number | null {
  const [appId, setAppId] = useState<number | null>(null);
  const focusedSteam = focused && !focused.bnet && focused.app_id > 0 ? focused.app_id : null;
  useEffect(() => {
    if (!enabled || focusedSteam === null) return;
    const timer = setTimeout(() => setAppId(focusedSteam), GLOW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [enabled, focusedSteam]);
  return appId;
}

/** The glow colour, or null for the accent. A failed or unanswered ask keeps the previous colour. */
export function useGlowColour(look: ShelfLook, focused: GameEntry | null): string | null {
  const enabled = useHasAccountFeature('lighting') && look === 'neon';
  const appId = useSettledSteamId(enabled, focused);
  const defaultTheme = (useSettingsQuery().data?.lighting_default_theme ?? null) as LightingTheme | null;
  const theme = useLightingThemeQuery(appId, { enabled });
  const palette = useAutoPaletteQuery(appId, { enabled: enabled && theme.isSuccess && theme.data === null });
  const [colour, setColour] = useState<string | null>(null);
  const answered = theme.isSuccess && (theme.data !== null || palette.isSuccess || palette.isError);
  const paletteColours = palette.isSuccess ? palette.data : null;
  useEffect(() => {
    if (!enabled || !answered) return;
    setColour(glowColour(theme.data ?? null, paletteColours, defaultTheme));
  }, [enabled, answered, theme.data, paletteColours, defaultTheme]);
  return enabled ? colour : null;
}
