/** What the themes read beyond the pivots: the first-seen dates of the library's games. */
import { useQuery } from '@tanstack/react-query';
import { useMemo } from 'react';
import { call } from '../call';
import { keys } from '../keys';
import { useLibraryQuery } from './queries';

/** App id → first seen (Unix seconds), keyed on the library's fetch time; empty until both have loaded. */
export function useFirstSeen(): Map<number, number> {
  const fetchedAt = useLibraryQuery().data?.fetched_at;
  const query = useQuery({
    queryKey: keys.firstSeen(fetchedAt ?? 0),
    queryFn: () => call('games_first_seen_get'),
    enabled: fetchedAt !== undefined,
  });
  return useMemo(() => new Map((query.data ?? []).map((row) => [row.app_id, row.first_seen])), [query.data]);
}
