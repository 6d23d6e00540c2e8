/** The record a view hands the game details dialog, and the builders the Library uses for it. */
import type { EntryFacts, MultiplayerStatus } from '../../data/library/games';
import type { PriceState } from '../../formats/values';
import type { MachinesResult } from '../../data/account/types';
import type { ArtRecord, GameEntry } from '../../data/library/types';

export interface LastPlayedOn {
  clientId: string;
  machineName: string;
  isThisMachine: boolean;
  /** Unix seconds. */
  lastPlayed: number;
}

export interface DetailsOwner {
  steamId: string;
  personaName: string;
  avatarUrl: string | null;
  playtimeMinutes: number;
}

export interface DetailsRecord {
  /** A Steam app id, or a Battle.net game's pseudo id. */
  appId: number;
  name: string;
  sizeBytes: number | null;
  showSizeWhenNull?: boolean;
  isInstalled: boolean;
  multiplayerStatus: MultiplayerStatus;
  priceStatus?: PriceState;
  hasPendingUpdate: boolean;
  isRunning?: boolean;
  isOwned: boolean;
  battlenet?: { uid: string };
  owners?: DetailsOwner[];
  totalPlaytimeMinutes?: number;
  lastPlayedOn?: LastPlayedOn[];
  art?: ArtRecord;
}

/** The machines that played the game, newest first; empty without machine data. */
export function lastPlayedList(machines: MachinesResult | undefined, appId: number): LastPlayedOn[] {
  if (!machines) return [];
  const out: LastPlayedOn[] = [];
  for (const machine of machines.machines) {
    const game = machine.games.find((g) => g.app_id === appId);
    if (!game) continue;
    out.push({
      clientId: machine.client_id,
      machineName: machine.machine_name,
      isThisMachine: machine.client_id === machines.this_client_id,
      lastPlayed: game.last_played,
    });
  }
  // Stable, so machines with the same time keep the service's order.
  return out.sort((a, b) => b.lastPlayed - a.lastPlayed);
}

/** The Library's record of one of the user's own games. */
export function libraryDetailsRecord(
  entry: GameEntry,
  facts: EntryFacts,
  runningAppId: number | null,
  lastPlayedOn: LastPlayedOn[],
): DetailsRecord {
  const record: DetailsRecord = {
    appId: entry.app_id,
    name: entry.name,
    sizeBytes: entry.size_bytes,
    isInstalled: entry.installed,
    multiplayerStatus: facts.status,
    hasPendingUpdate: facts.pendingUpdate,
    isRunning: entry.app_id === runningAppId,
    isOwned: true,
    lastPlayedOn,
  };
  if (entry.bnet) record.battlenet = { uid: entry.bnet.uid };
  if (facts.art) record.art = facts.art;
  return record;
}
