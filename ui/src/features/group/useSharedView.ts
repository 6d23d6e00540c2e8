/** The shared-games report under the tab's filters and sort, with the metadata that decides "Multi". */
import { useMemo } from 'react';
import { useMetadataBundle } from '../library/metadata';
import { passesFilters, sortSharedGames, type MultiplayerFilter, type OwnershipFilter, type TableSort } from './sharedGames';
import { useSharedGamesQuery } from './groupQueries';

export function useSharedView(ownership: OwnershipFilter, multiplayer: MultiplayerFilter, sort: TableSort) {
  const query = useSharedGamesQuery();
  const games = query.data?.games;
  const ids = useMemo(() => (games ?? []).map((g) => g.app_id), [games]);
  const metadata = useMetadataBundle(ids);
  const { byAppId, statusFor } = metadata;
  const shown = useMemo(
    () => (games ?? []).filter((g) => passesFilters(g, ownership, multiplayer, statusFor(g.app_id))),
    // statusFor reads byAppId, which changes with the metadata.
    [games, ownership, multiplayer, byAppId],
  );
  const sorted = useMemo(() => sortSharedGames(shown, sort), [shown, sort]);
  return { query, sorted, shownCount: shown.length, total: games?.length ?? 0, metadata };
}
