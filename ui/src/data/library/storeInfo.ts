/** Queries that the game views share: store tags, store about text, download estimates. */
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { call } from '../call';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';

/** Tag id → name; empty while loading or after a failure. */
export function useStoreTagMap(): Map<number, string> {
  const query = useQuery({
    queryKey: keys.storeTags,
    queryFn: () => call('store_tags_get'),
    staleTime: NEVER_STALE,
    retry: 1,
  });
  return useMemo(() => new Map((query.data ?? []).map((t) => [t.tagid, t.name])), [query.data]);
}

export function useStoreAbout(appId: number, enabled: boolean) {
  return useQuery({
    queryKey: keys.storeAbout(appId),
    queryFn: () => call('store_about_get', { appId }),
    staleTime: NEVER_STALE,
    retry: 1,
    enabled,
  });
}

export function useDownloadEstimate(appId: number | null, enabled = true) {
  const active = enabled && appId !== null;
  return useQuery({
    queryKey: keys.downloadEstimate(active ? appId : null),
    queryFn: () => call('download_estimate_get', { appId: appId ?? 0 }),
    staleTime: 3_600_000,
    retry: 0,
    enabled: active,
  });
}
