/** The Lounge's page-wide store: whether it is on, the running game, the pad family and the open details. */
import type { PadFamily } from '../../input/padFamily';
import { createStore } from '../../stores/store';

export type { PadFamily };

export interface LoungeState {
  active: boolean;
  runningAppId: number | null;
  padFamily: PadFamily;
  desktopDetailsAppId: number | null;
}

export const loungeStore = createStore<LoungeState>(() => ({
  active: false,
  runningAppId: null,
  padFamily: 'generic',
  desktopDetailsAppId: null,
}));

export const loungeActions = {
  setActive: (active: boolean) => loungeStore.set({ active }),
  toggle: () => loungeStore.set((s) => ({ active: !s.active })),
  setRunningAppId: (runningAppId: number | null) => loungeStore.set({ runningAppId }),
  setPadFamily: (padFamily: PadFamily) => loungeStore.set({ padFamily }),
  setDesktopDetailsAppId: (desktopDetailsAppId: number | null) => loungeStore.set({ desktopDetailsAppId }),
};
