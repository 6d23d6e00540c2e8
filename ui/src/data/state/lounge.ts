/** The Lounge's page-wide store: whether it is on, the running game, the pad family and the open details. */
import { createStore } from './store';

/** Which controller family the last used pad belongs to, for the button glyphs. */
export type PadFamily = 'generic' | 'xbox' | 'playstation' | 'nintendo';

export interface LoungeState {
  active: boolean;
  runningAppId: number | null;
  padFamily: PadFamily;
  desktopDetailsAppId: number | null;
  /**
   * The desktop details' game at the moment the Lounge came on. Taken then, because the dialog closes (and
   * clears desktopDetailsAppId) in the same render that mounts the Lounge.
   */
  openedOnAppId: number | null;
}

export const loungeStore = createStore<LoungeState>(() => ({
  active: false,
  runningAppId: null,
  padFamily: 'generic',
  desktopDetailsAppId: null,
  openedOnAppId: null,
}));

function turn(s: LoungeState, active: boolean): Partial<LoungeState> {
  return active === s.active ? {} : { active, openedOnAppId: active ? s.desktopDetailsAppId : null };
}

export const loungeActions = {
  setActive: (active: boolean) => loungeStore.set((s) => turn(s, active)),
  toggle: () => loungeStore.set((s) => turn(s, !s.active)),
  setRunningAppId: (runningAppId: number | null) => loungeStore.set({ runningAppId }),
  setPadFamily: (padFamily: PadFamily) => loungeStore.set({ padFamily }),
  setDesktopDetailsAppId: (desktopDetailsAppId: number | null) => loungeStore.set({ desktopDetailsAppId }),
};
