/**
 * Store metadata for a list of app ids, read from the program's cache and refreshed once per distinct
 * stale list. The refresh bookkeeping belongs to each accessor instance: a failed refresh of a list is not
 * asked again by that instance, while another instance may ask for it.
 */
import { hashKey, useIsMutating, useQuery, useQueryClient } from '@tanstack/react-query';
import { useEffect, useMemo, useRef } from 'react';
import { metadataStatus, type MultiplayerStatus } from './games';
import type { AppMetadata } from './types';
import { call } from '../call';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';

export function sortedIds(ids: readonly number[]): number[] {
  return ids.slice().sort((a, b) => a - b);
}

export function useMetadataBundle(ids: readonly number[]) {
  const client = useQueryClient();
  // The caller's list is often rebuilt on each render; the key is built only when its content changes. A
  // caller that keeps its list is spared even the join, and the key's hash is taken once per key, not on
  // every render (thousands of ids each time in the Lounge and the library).
  const idText = useMemo(() => ids.join(','), [ids]);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- the id text stands for the list
  const sorted = useMemo(() => sortedIds(ids), [idText]);
  const queryKey = useMemo(() => keys.metadataBundle(sorted), [sorted]);
  const queryHash = useMemo(() => hashKey(queryKey), [queryKey]);
  const rawQuery = useQuery({
    queryKey,
    queryHash,
    queryFn: () => call('app_metadata_get', { appIds: sorted }),
    staleTime: 300_000,
    enabled: sorted.length > 0,
  });
  const lastAsked = useRef<string | null>(null);
  const refresh = useCallMutation((appIds: number[]) => call('app_metadata_refresh', { appIds }), {
    key: keys.metadataRefresh,
  });
  const needsText = useMemo(() => (rawQuery.data?.needs_fetch ?? []).join(','), [rawQuery.data]);
  const refreshPending = refresh.isPending;
  const fetching = rawQuery.isFetching;
  useEffect(() => {
    if (needsText === '' || refreshPending || fetching || needsText === lastAsked.current) return;
    lastAsked.current = needsText;
    const appIds = needsText.split(',').map(Number);
    refresh.mutate(appIds, {
      onSuccess: () => void client.invalidateQueries({ queryKey: keys.metadataBundle(sorted), exact: true }),
    });
  }, [needsText, refreshPending, fetching, client, sorted, refresh]);

  const byAppId = useMemo(() => {
    const map = new Map<number, AppMetadata>();
    for (const entry of rawQuery.data?.entries ?? []) map.set(entry.app_id, entry);
    return map;
  }, [rawQuery.data]);

  return {
    byAppId,
    statusFor: (appId: number): MultiplayerStatus => metadataStatus(byAppId.get(appId)),
    rawQuery,
  };
}

/** True while any metadata refresh runs anywhere in the page. */
export function useMetadataRefreshRunning(): boolean {
  return useIsMutating({ mutationKey: keys.metadataRefresh }) > 0;
}
