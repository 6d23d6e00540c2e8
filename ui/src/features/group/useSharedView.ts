/** The shared-games report under the tab's filters, with the metadata that decides "Multi". The table sorts. */
import { useMemo } from 'react';
import { useMetadataBundle } from '../../data/library/metadata';
import { passesFilters, type MultiplayerFilter, type OwnershipFilter } from './sharedGames';
import { useSharedGamesQuery } from '../../data/group/queries';

export function useSharedView(ownership: OwnershipFilter, multiplayer: MultiplayerFilter) {
  const query = useSharedGamesQuery();
  const games = query.data?.games;
  const ids = useMemo(() => (games ?? []).map((g) => g.app_id), [games]);
  const metadata = useMetadataBundle(ids);
  const { byAppId, statusFor } = metadata;
  const shown = useMemo(
    () => (games ?? []).filter((g) => passesFilters(g, ownership, multiplayer, statusFor(g.app_id))),
    // statusFor reads byAppId, which changes with the metadata.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
    [games, ownership, multiplayer, byAppId],
  );
  // The user's filters, for the table's order.
  const filters = `${ownership}/${multiplayer}`;
  return { query, shown, filters, total: games?.length ?? 0, metadata };
}
