/** Pending updates as the Updates overlay and the game views mark them, and the Steam update controls. */
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { pendingUpdateIds } from '../library/games';
import { call } from '../call';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';
import { useInstalledQuery } from '../library/queries';
import { restartSteam, setSteamDirect } from './steam';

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
  return useCallMutation((appId: number) => call('steam_update_start', { appIds: [appId] }), {
    staleEitherWay: [keys.steamDownloads, keys.installed],
    exact: true,
  });
}

/** Turns direct Steam updates on or off; the link's status and the settings re-read whatever the outcome. */
export function useSetSteamDirect() {
  return useCallMutation(setSteamDirect, { staleEitherWay: [keys.steamDirectStatus, keys.settings], exact: true });
}

/** Restarts Steam; the link's status re-reads whatever the outcome. */
export function useRestartSteam() {
  return useCallMutation(restartSteam, { staleEitherWay: [keys.steamDirectStatus], exact: true });
}
