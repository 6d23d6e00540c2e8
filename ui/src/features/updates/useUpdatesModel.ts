/**
 * The updates model of one view: the merged entry list over the page-wide queries, and this view's own
 * busy flag, last error and refresh mark. Each view that shows the list mounts it; while mounted (and not
 * hidden) it keeps the installed games, and with a connection the download queue, fresh.
 */
import { useQueryClient } from '@tanstack/react-query';
import { useCallback, useMemo, useRef, useState } from 'react';
import { keys } from '../../data/keys';
import { useBattlenetQuery, useInstalledQuery } from '../../data/library/queries';
import { actionFor, mergeDownloads, pendingEntries, updateAllIds, type UpdateAction, type UpdateEntry } from './model';
import { useSpeedLatestQuery } from '../../data/estimates/speed';
import { useDirectStatusQuery, useDownloadsQuery } from '../../data/updates/queries';
import { failureText, type FailedRun } from './texts';
import { openBattlenetGame, openSteamGame, pauseSteamUpdate, startSteamUpdates } from '../../data/updates/steam';

const INSTALLED_REFRESH_MS = 10_000;
const REFRESH_AT_LEAST_MS = 1_000;

/** A callback whose identity never changes but which always runs the latest render's function. */
function useSteadyCallback<A extends unknown[]>(fn: (...args: A) => void): (...args: A) => void {
  const latest = useRef(fn);
  latest.current = fn;
  return useCallback((...args: A) => latest.current(...args), []);
}

export interface UpdatesModel {
  entries: UpdateEntry[];
  /** The direct-update status has answered at least once. */
  statusKnown: boolean;
  connected: boolean;
  enabled: boolean;
  steamRunning: boolean;
  /** The latest measured speed in Mbps, when a speed test was ever run. */
  mbps: number | null;
  loading: boolean;
  refreshing: boolean;
  refresh: () => void;
  actionOf: (entry: UpdateEntry) => UpdateAction;
  run: (entry: UpdateEntry) => void;
  notes: (entry: UpdateEntry) => void;
  updateAll: () => void;
  canUpdateAll: boolean;
  busy: boolean;
  lastError: string | null;
}

export function useUpdatesModel({ directPanel = false }: { directPanel?: boolean } = {}): UpdatesModel {
  const client = useQueryClient();
  const installed = useInstalledQuery(INSTALLED_REFRESH_MS);
  const battlenet = useBattlenetQuery();
  const status = useDirectStatusQuery(directPanel);
  const connected = status.data?.connected === true;
  const downloads = useDownloadsQuery(connected);
  const speed = useSpeedLatestQuery();

  const pending = useMemo(() => pendingEntries(installed.data, battlenet.data), [installed.data, battlenet.data]);
  const entries = useMemo(
    () => mergeDownloads(pending, downloads.data, connected),
    [pending, downloads.data, connected],
  );
  const allIds = useMemo(() => updateAllIds(entries, connected), [entries, connected]);

  const [busy, setBusy] = useState(false);
  const [lastError, setLastError] = useState<string | null>(null);
  const [refreshing, setRefreshing] = useState(false);
  const refreshRuns = useRef(false);

  const attempt = (what: FailedRun, call: Promise<unknown>) =>
    call.then(
      () => undefined,
      (failure: unknown) => setLastError(failureText(what, failure)),
    );

  // Starting or pausing changes Steam's queue and the manifests: read both again once the call is over.
  const steer = (what: FailedRun, call: () => Promise<unknown>) => {
    setBusy(true);
    void attempt(what, call()).finally(() => {
      setBusy(false);
      void client.invalidateQueries({ queryKey: keys.steamDownloads, exact: true });
      void client.invalidateQueries({ queryKey: keys.installed, exact: true });
    });
  };

  const run = useSteadyCallback((entry: UpdateEntry) => {
    setLastError(null);
    const action = actionFor(entry, connected);
    switch (action) {
      case 'open-battlenet':
        void attempt(action, openBattlenetGame(entry.bnet?.uid ?? '', 'details'));
        break;
      case 'open-steam':
        void attempt(action, openSteamGame(entry.appId, 'downloads'));
        break;
      case 'update':
        steer(action, () => startSteamUpdates([entry.appId]));
        break;
      case 'pause':
        steer(action, () => pauseSteamUpdate(entry.appId));
        break;
    }
  });

  const notes = useSteadyCallback((entry: UpdateEntry) => {
    if (entry.launcher !== 'steam') return;
    setLastError(null);
    void attempt('notes', openSteamGame(entry.appId, 'news'));
  });

  const updateAll = useSteadyCallback(() => {
    if (allIds.length === 0) return;
    setLastError(null);
    const appIds = allIds.slice();
    steer('update-all', () => startSteamUpdates(appIds));
  });

  const refresh = useSteadyCallback(() => {
    if (refreshRuns.current) return;
    refreshRuns.current = true;
    setRefreshing(true);
    const atLeast = new Promise<void>((done) => setTimeout(done, REFRESH_AT_LEAST_MS));
    void Promise.all([
      client.refetchQueries({ queryKey: keys.installed, exact: true }),
      client.refetchQueries({ queryKey: keys.battlenet, exact: true }),
      atLeast,
    ]).finally(() => {
      refreshRuns.current = false;
      setRefreshing(false);
    });
  });

  const actionOf = useCallback((entry: UpdateEntry) => actionFor(entry, connected), [connected]);
  const mbps = speed.data?.mbps;

  return {
    entries,
    statusKnown: status.data !== undefined,
    connected,
    enabled: status.data?.enabled === true,
    steamRunning: status.data?.steamRunning === true,
    mbps: typeof mbps === 'number' && mbps > 0 ? mbps : null,
    loading: installed.isPending || battlenet.isPending,
    refreshing,
    refresh,
    actionOf,
    run,
    notes,
    updateAll,
    canUpdateAll: allIds.length > 0,
    busy,
    lastError,
  };
}
