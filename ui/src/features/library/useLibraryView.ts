/**
 * The Library's data, memoised in layers so each input change redoes only its own work: the index and
 * counts follow the game list and metadata, the sorted list follows the list and the sort, and a filter
 * change only filters the sorted list (the sort is stable, so filtering after sorting keeps the order).
 */
import { useMemo } from 'react';
import { entryFacts, sortGames, SORT_OPTIONS, steamIds, type EntryFacts, type SortOption } from '../../data/games';
import { usePendingUpdateSet } from '../updates/queries';
import { useMetadataBundle } from './metadata';
import { countIds, filterPredicate, indexEntries, parseMetadataLists, type LibraryFilters } from './filterModel';
import { useGameList } from './queries';

export function asSortOption(value: string | undefined): SortOption {
  return SORT_OPTIONS.find((o) => o.value === value)?.value ?? 'name';
}

export function useLibraryView(filters: LibraryFilters, sort: SortOption) {
  const list = useGameList();
  const { games } = list;
  const ids = useMemo(() => steamIds(games), [games]);
  const metadata = useMetadataBundle(ids);
  const pending = usePendingUpdateSet();
  const lists = useMemo(() => parseMetadataLists(metadata.byAppId), [metadata.byAppId]);
  const index = useMemo(() => indexEntries(games, metadata.byAppId, lists), [games, metadata.byAppId, lists]);
  const counts = useMemo(() => countIds(games, index), [games, index]);
  const sorted = useMemo(() => sortGames(games, sort), [games, sort]);
  const shown = useMemo(() => sorted.filter(filterPredicate(filters, index)), [sorted, filters, index]);
  // One facts object per entry while its inputs stay, so unchanged rows skip their re-render.
  const facts = useMemo(() => {
    const map = new Map<number, EntryFacts>();
    for (const entry of games) map.set(entry.app_id, entryFacts(entry, metadata.byAppId, pending.ids));
    return map;
  }, [games, metadata.byAppId, pending.ids]);
  return { list, games, shown, counts, facts };
}
