/** Pending updates as the Updates overlay and the game views mark them, and the Steam update controls. */
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo } from 'react';
import { pendingUpdateIds } from '../library/games';
import { call } from '../call';
import { keys } from '../keys';
import { useInstalledQuery } from '../library/queries';

/** The games that wait for an update, as the Updates overlay and the game views mark them. */
export function usePendingUpdateSet() {
  const installed = useInstalledQuery();
  const ids = useMemo(() => pendingUpdateIds(installed.data), [installed.data]);
  return { ids, isPending: (appId: number) => ids.has(appId) };
}

/**
 * Whether Steam is set up for, and reachable by, direct updates; stale after 5 s, polled only while the
 * direct-updates panel shows. A failure reads as not connected.
 */
export function useDirectStatusQuery(panelShown: boolean, enabled = true) {
  return useQuery({
    queryKey: keys.steamDirectStatus,
    queryFn: () => call('steam_direct_status'),
    staleTime: 5_000,
    refetchInterval: panelShown ? 5_000 : false,
    enabled,
  });
}

/**
 * Steam's download queue, every second while connected. A failed read is not retried: the next turn comes
 * a second later anyway, and the last good answer stays in use meanwhile.
 */
export function useDownloadsQuery(connected: boolean) {
  return useQuery({
    queryKey: keys.steamDownloads,
    queryFn: () => call('steam_downloads_get'),
    enabled: connected,
    refetchInterval: 1_000,
    retry: 0,
  });
}

/** Starts the update of one Steam game; whatever the outcome, the downloads and installed games re-read. */
export function useSteamUpdateStart() {
  const client = useQueryClient();
  return useMutation({
    mutationFn: (appId: number) => call('steam_update_start', { appIds: [appId] }),
    onSettled: () => {
      void client.invalidateQueries({ queryKey: keys.steamDownloads, exact: true });
      void client.invalidateQueries({ queryKey: keys.installed, exact: true });
    },
  });
}
