/** The game details dialog for a shared game, with the price, estimate and machines it needs. */
import type { MultiplayerStatus } from '../../data/library/games';
import { priceState } from '../../formats/values';
import type { ArtRecord } from '../../data/library/types';
import { lastPlayedList, GameDetailsDialog } from '../details';
import type { UpdateMark } from '../details';
import { useDownloadEstimate } from '../../data/library/storeInfo';
import { usePriceQuery } from '../../data/library/queries';
import { useSettingsQuery } from '../../data/settings/queries';
import { useMachinesQuery } from '../../data/account/machines';
import { sharedDetailsRecord } from './detailsRecords';
import type { VisibleMember } from './sharedGames';
import type { SharedGame } from '../../data/group/types';

export function SharedGameDetails({
  game,
  userId,
  visible,
  art,
  status,
  updateMark,
  onClose,
}: {
  game: SharedGame | null;
  userId: string | null;
  visible: readonly VisibleMember[];
  art: ArtRecord | undefined;
  status: MultiplayerStatus;
  updateMark: UpdateMark;
  onClose: () => void;
}) {
  const appId = game?.app_id ?? null;
  const owned = game !== null && userId !== null && game.owners.some((o) => o.steam_id === userId);
  const price = usePriceQuery(appId, !owned);
  const estimate = useDownloadEstimate(appId);
  const syncOn = useSettingsQuery().data?.play_sync_enabled === true;
  const machines = useMachinesQuery(syncOn);
  const record =
    game === null
      ? null
      : sharedDetailsRecord({
          game,
          userId,
          visible,
          status,
          estimateSize: estimate.data?.size_bytes ?? null,
          price: priceState(price.data),
          lastPlayedOn: syncOn ? lastPlayedList(machines.data, game.app_id) : [],
          art,
        });
  return <GameDetailsDialog open={record !== null} record={record} onClose={onClose} updateMark={updateMark} />;
}
