/**
 * The Library's data, memoised in layers so each input change redoes only its own work: the index and
 * counts follow the game list and metadata, the sorted list follows the list and the sort, and a filter
 * change only filters the sorted list (the sort is stable, so filtering after sorting keeps the order).
 * The view mounts only the shown entries near the view, so a keystroke or a sort redraws a screenful.
 */
import { useMemo, useRef } from 'react';
import { entryFacts, sortGames, steamIds, type EntryFacts, type SortOption } from '../../data/library/games';
import { SORT_OPTIONS } from '../../texts/library';
import { usePendingUpdateSet } from '../../data/updates/queries';
import { useMetadataBundle } from '../../data/library/metadata';
import { countIds, filterPredicate, indexEntries, parseMetadataLists, type LibraryFilters } from './filterModel';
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
  // An entry keeps its facts object while its facts stay equal, so its row skips the re-render when the
  // metadata or the pending set of other games change.
  const previousFacts = useRef(new Map<number, EntryFacts>());
  const facts = useMemo(() => {
    const map = new Map<number, EntryFacts>();
    for (const entry of games) {
      const next = entryFacts(entry, metadata.byAppId, pending.ids);
      const before = previousFacts.current.get(entry.app_id);
      map.set(entry.app_id, before && sameFacts(before, next) ? before : next);
    }
    previousFacts.current = map;
    return map;
  }, [games, metadata.byAppId, pending.ids]);
  return { list, games, sorted, shown, counts, facts };
}
