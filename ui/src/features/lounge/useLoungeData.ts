/** What the Lounge layer reads: the merged library, its art and pending updates, the pivots and the settings. */
import { useCallback, useMemo } from 'react';
import {
  battlenetArt,
  pendingUpdateCount,
  pendingUpdateIds,
  steamIds,
  type SortOption,
} from '../../data/library/games';
import type { ArtRecord } from '../../data/library/types';
import { useGameList } from '../../data/library/queries';
import { useMetadataBundle } from '../../data/library/metadata';
import { useSettingsQuery } from '../../data/settings/queries';
import { useFriendsPlayingGames } from './friends';
import { buildPivots } from './pivots';

export function useLoungeData(sort: SortOption) {
  const settings = useSettingsQuery().data;
  const { games, installed, battlenet, isLoading } = useGameList();
  const ids = useMemo(() => steamIds(games), [games]);
  const metadata = useMetadataBundle(ids).byAppId;
  const friends = useFriendsPlayingGames(settings?.friends_playing_scope).data;

  const pivots = useMemo(() => buildPivots(games, metadata, friends, sort), [games, metadata, friends, sort]);
  const byId = useMemo(() => new Map(games.map((g) => [g.app_id, g])), [games]);
  const pendingIds = useMemo(() => pendingUpdateIds(installed.data), [installed.data]);

  const art = useCallback(
    (appId: number): ArtRecord | undefined => {
      const bnet = byId.get(appId)?.bnet;
      return bnet ? battlenetArt(bnet) : metadata.get(appId);
    },
    [byId, metadata],
  );
  const isPending = useCallback(
    (appId: number) => {
      const bnet = byId.get(appId)?.bnet;
      return bnet ? bnet.update_pending : pendingIds.has(appId);
    },
    [byId, pendingIds],
  );

  return {
    byId,
    pivots,
    art,
    isPending,
    loading: isLoading,
    pendingCount: pendingUpdateCount(installed.data, battlenet.data),
  };
}
