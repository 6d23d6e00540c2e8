/** The records that the Group tab and the friends sections hand the game details dialog. */
import type { MultiplayerStatus } from '../../data/library/games';
import { priceState, type PriceState } from '../../formats/values';
import type { ArtRecord } from '../../data/library/types';
import type { DetailsRecord, LastPlayedOn } from '../details';
import type { VisibleMember } from './sharedGames';
import type { PlayingGame, SharedGame } from '../../data/group/types';

export interface SharedDetailsInput {
  game: SharedGame;
  userId: string | null;
  visible: readonly VisibleMember[];
  status: MultiplayerStatus;
  estimateSize: number | null;
  price: PriceState;
  lastPlayedOn: LastPlayedOn[];
  art: ArtRecord | undefined;
}

export function sharedDetailsRecord(input: SharedDetailsInput): DetailsRecord {
  const { game, visible } = input;
  const isOwned = input.userId !== null && game.owners.some((o) => o.steam_id === input.userId);
  const byId = new Map(visible.map((m) => [m.steamId, m]));
  const owners = game.owners.flatMap((owner) => {
    const member = byId.get(owner.steam_id);
    return member
      ? [
          {
            steamId: member.steamId,
            personaName: member.personaName,
            avatarUrl: member.avatarUrl,
            playtimeMinutes: owner.playtime_minutes,
          },
        ]
      : [];
  });
  const record: DetailsRecord = {
    appId: game.app_id,
    name: game.name,
    sizeBytes: input.estimateSize,
    showSizeWhenNull: true,
    isInstalled: game.host_installed,
    multiplayerStatus: input.status,
    hasPendingUpdate: false,
    isOwned,
    owners,
    totalPlaytimeMinutes: game.total_playtime_minutes,
    lastPlayedOn: input.lastPlayedOn,
  };
  if (!isOwned) record.priceStatus = input.price;
  if (input.art) record.art = input.art;
  return record;
}

export function playingDetailsRecord(game: PlayingGame): DetailsRecord {
  const record: DetailsRecord = {
    appId: game.app_id,
    name: game.name,
    sizeBytes: game.download?.size_bytes ?? null,
    showSizeWhenNull: !game.installed,
    isInstalled: game.installed,
    hasPendingUpdate: game.update_pending,
    isOwned: game.owned,
    multiplayerStatus: 'multiplayer',
    owners: game.friends.map((f) => ({
      steamId: f.steam_id,
      personaName: f.persona_name,
      avatarUrl: f.avatar_url,
      playtimeMinutes: f.playtime_minutes,
    })),
    art: { cover_url: game.cover_url, header_url: game.header_url },
  };
  if (!game.owned) record.priceStatus = priceState(game.price);
  return record;
}
