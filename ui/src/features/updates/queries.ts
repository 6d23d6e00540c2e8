/** The games that wait for an update, as the Updates overlay and the game views mark them. */
import { useMemo } from 'react';
import { pendingUpdateIds } from '../../data/games';
import { useInstalledQuery } from '../library/queries';

export function usePendingUpdateSet() {
  const installed = useInstalledQuery();
  const ids = useMemo(() => pendingUpdateIds(installed.data), [installed.data]);
  return { ids, isPending: (appId: number) => ids.has(appId) };
}
