/**
 * The Library's data, memoised in layers so each input change redoes only its own work: the sorted list
 * follows the list and the sort, and a filter change only filters the sorted list (the sort is stable, so
 * filtering after sorting keeps the order). What only a search, a filter or the open Filters and Tags panels
 * read (the per-entry index, the counts) is built on its first use (the index in idle time after the first
 * paint), and an entry's facts when its row asks for them, so the first paint of a long list costs the
 * merge and the sort, not a pass per derived table.
 */
import { useEffect, useMemo, useState } from 'react';
import { entryFacts, sortGames, steamIds, type EntryFacts, type SortOption } from '../../data/library/games';
import type { GameEntry } from '../../data/library/types';
import { whenIdle } from '../../components/whenIdle';
import { SORT_OPTIONS } from '../../texts/library';
import { usePendingUpdateSet } from '../../data/updates/queries';
import { useMetadataBundle } from '../../data/library/metadata';
import {
  countIds,
  filterPredicate,
  filtersActive,
  indexEntries,
  parseMetadataLists,
  type IdCounts,
  type LibraryFilters,
} from './filterModel';
import { useGameList } from '../../data/library/queries';

export function asSortOption(value: string | undefined): SortOption {
  return SORT_OPTIONS.find((o) => o.value === value)?.value ?? 'name';
}

function sameFacts(a: EntryFacts, b: EntryFacts): boolean {
  return (
    a.status === b.status &&
    a.pendingUpdate === b.pendingUpdate &&
    a.art?.cover_url === b.art?.cover_url &&
    a.art?.header_url === b.art?.header_url &&
    a.art?.hero_url === b.art?.hero_url
  );
}

/** `make`'s result, made on the first call only. */
function once<T>(make: () => T): () => T {
  let made: { value: T } | null = null;
  return () => (made ??= { value: make() }).value;
}

export function useLibraryView(filters: LibraryFilters, sort: SortOption) {
  const list = useGameList();
  const { games } = list;
  const ids = useMemo(() => steamIds(games), [games]);
  const metadata = useMetadataBundle(ids);
  const pending = usePendingUpdateSet();
  const index = useMemo(
    () => once(() => indexEntries(games, metadata.byAppId, parseMetadataLists(metadata.byAppId))),
    [games, metadata.byAppId],
  );
  const counts = useMemo<() => IdCounts>(() => once(() => countIds(games, index())), [games, index]);
  // The index is built in the idle time after the list has painted, so the first keystroke of a search
  // finds it ready.
  useEffect(() => whenIdle(() => index()), [index]);
  const sorted = useMemo(() => sortGames(games, sort), [games, sort]);
  const shown = useMemo(
    () => (filtersActive(filters) ? sorted.filter(filterPredicate(filters, index())) : sorted),
    [sorted, filters, index],
  );
  // An entry keeps its facts object while its facts stay equal, so its row skips the re-render when the
  // metadata or the pending set of other games change. Only the entries asked for are worked out. The
  // cache holds the latest facts of each entry asked for: the same inputs give the same object, however
  // often a render runs.
  const [factsCache] = useState(() => new Map<number, EntryFacts>());
  const factsOf = useMemo(
    () =>
      (entry: GameEntry): EntryFacts => {
        const next = entryFacts(entry, metadata.byAppId, pending.ids);
        const earlier = factsCache.get(entry.app_id);
        if (earlier && sameFacts(earlier, next)) return earlier;
        factsCache.set(entry.app_id, next);
        return next;
      },
    [factsCache, metadata.byAppId, pending.ids],
  );
  return { list, games, sorted, shown, counts, factsOf };
}
