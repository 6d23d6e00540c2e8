/**
 * Tells the program which game the Lounge has focused, for lights that follow the Lounge: the focused
 * Steam game while the feature, the setting and the Lounge trigger are on, else none. A value goes out
 * 400 ms after the last change and only when it differs from the last one sent; when the Lounge closes
 * after a game went out, none goes out once.
 */
import { startTransition, useCallback, useEffect, useRef, useState } from 'react';
import type { GameEntry } from '../../data/library/types';
import { sendLightingSelect } from '../../data/lighting/queries';
import { useHasAccountFeature } from '../../data/account/queries';
import { useSettingsQuery } from '../../data/settings/queries';

export const SELECT_DELAY_MS = 400;

/** The Lounge's onFocusGame. */
export function useLoungeLightingSelection(): (game: GameEntry | null) => void {
  const hasLighting = useHasAccountFeature('lighting');
  const settings = useSettingsQuery().data;
  const follows = hasLighting && settings?.lighting_enabled === true && settings.lighting_trigger === 'big_screen';
  const [focused, setFocused] = useState<number | null>(null);
  // Battle.net games carry negative ids and have no lighting.
  const wanted = follows && focused !== null && focused > 0 ? focused : null;
  const lastSent = useRef<number | null>(null);

  useEffect(() => {
    const timer = setTimeout(() => {
      if (wanted === lastSent.current) return;
      lastSent.current = wanted;
      void sendLightingSelect(wanted);
    }, SELECT_DELAY_MS);
    return () => clearTimeout(timer);
  }, [wanted]);

  useEffect(
    () => () => {
      if (lastSent.current !== null) void sendLightingSelect(null);
    },
    [],
  );

  // A transition: the theme reports from an effect of each focus step, which runs inside the step's own
  // commit when a key moved the focus. An urgent update there would join the next key's render, so a run of
  // keys handled back to back (a held key on a busy machine) would chain one commit per key without a break,
  // which React stops as an endless update loop. The send waits 400 ms anyway.
  return useCallback((game: GameEntry | null) => startTransition(() => setFocused(game?.app_id ?? null)), []);
}
