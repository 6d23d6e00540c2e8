/** The queries behind the updates views: pending updates, Steam's direct-update status and download queue. */
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { pendingUpdateIds } from '../../data/games';
import { invokeCommand } from '../../platform/commands';
import { keys } from '../../query/keys';
import { useInstalledQuery } from '../library/queries';
import type { DirectStatus, DownloadsAnswer } from './model';

/** The games that wait for an update, as the Updates overlay and the game views mark them. */
export function usePendingUpdateSet() {
  const installed = useInstalledQuery();
  const ids = useMemo(() => pendingUpdateIds(installed.data), [installed.data]);
  return { ids, isPending: (appId: number) => ids.has(appId) };
}

/** Whether Steam is set up for, and reachable by, direct updates; polled only while the panel shows. */
export function useDirectStatusQuery(panelShown: boolean) {
  return useQuery({
    queryKey: keys.steamDirectStatus,
    queryFn: () => invokeCommand<DirectStatus>('steam_direct_status'),
    staleTime: 5_000,
    refetchInterval: panelShown ? 5_000 : false,
  });
}

/**
 * Steam's download queue, every second while connected. A failed read is not retried: the next turn comes
 * a second later anyway, and the last good answer stays in use meanwhile.
 */
export function useDownloadsQuery(connected: boolean) {
  return useQuery({
    queryKey: keys.steamDownloads,
    queryFn: () => invokeCommand<DownloadsAnswer>('steam_downloads_get'),
    enabled: connected,
    refetchInterval: 1_000,
    retry: 0,
  });
}

