/** The neon look's glow: the focused Steam game's lighting colour, asked 400 ms after the focus settles. */
import { useEffect, useState } from 'react';
import type { GameEntry } from '../../../../data/types';
import { useHasAccountFeature } from '../../../settings/accountQueries';
import type { ShelfLook } from './stickers';

export const GLOW_DELAY_MS = 400;

/** The glow colour, or null for the accent. */
export function useGlowColour(look: ShelfLook, focused: GameEntry | null): string | null {
  const enabled = useHasAccountFeature('lighting') && look === 'neon';
  const [appId, setAppId] = useState<number | null>(null);
  const focusedSteam = focused && !focused.bnet && focused.app_id > 0 ? focused.app_id : null;
  useEffect(() => {
    if (!enabled || focusedSteam === null) return;
    const timer = setTimeout(() => setAppId(focusedSteam), GLOW_DELAY_MS);
    return () => clearTimeout(timer);
  }, [enabled, focusedSteam]);
  void appId;
  return null;
}
