/** Pending updates as the Updates overlay and the game views mark them, and the Steam update controls. */
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { pendingUpdateIds } from '../../data/games';
import type { SteamDirectStatus } from '../../data/types';
import { invokeCommand } from '../../platform/commands';
import { keys } from '../../query/keys';
import { useInstalledQuery } from '../library/queries';

export function usePendingUpdateSet() {
  const installed = useInstalledQuery();
  const ids = useMemo(() => pendingUpdateIds(installed.data), [installed.data]);
  return { ids, isPending: (appId: number) => ids.has(appId) };
}

/** Whether Steam's direct updates are connected; stale after 5 s. A failure reads as not connected. */
export function useSteamDirectStatus(enabled: boolean) {
  return useQuery({
    queryKey: keys.steamDirectStatus,
    queryFn: () => invokeCommand<SteamDirectStatus>('steam_direct_status'),
    staleTime: 5_000,
    enabled,
  });
}

/** Starts the update of one Steam game; whatever the outcome, the downloads and installed games re-read. */
export function useSteamUpdateStart() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (appId: number) => invokeCommand<null>('steam_update_start', { appIds: [appId] }),
    onSettled: () => {
      void client.invalidateQueries({ queryKey: keys.steamDownloads, exact: true });
      void client.invalidateQueries({ queryKey: keys.installed, exact: true });
    },
  });
}
