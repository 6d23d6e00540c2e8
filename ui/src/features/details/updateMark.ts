import { useState } from 'react';

/**
 * The app id of the last Steam update started from a view's details dialog. The view owns it, so the mark
 * outlives closing the dialog and moves when an update of another game starts there.
 */
export interface UpdateMark {
  appId: number | null;
  set: (appId: number) => void;
}

export function useUpdateMark(): UpdateMark {
  const [appId, set] = useState<number | null>(null);
  return { appId, set };
}
