/** Shared game rules: Battle.net ids, the merged list, pending updates, art, sorting, genres. */
import { endpoints } from '../../platform/endpoints';
import type { AppMetadata, ArtRecord, BattlenetGame, GameEntry, InstalledGame, LibraryGame } from './types';

/** Steam's Web API key registration page. */
export function steamKeyPage(): string {
  return `${endpoints().steamCommunity}/dev/apikey`;
}

/** The signed-in user's privacy settings on the Steam community site. */
export function steamPrivacyPage(): string {
  return `${endpoints().steamCommunity}/my/edit/settings`;
}

/**
 * A negative id for a Battle.net product: 32-bit FNV-1a over the uid's UTF-16 code units, folded into
 * -1 … -1073741823. Math.imul keeps the product in 32 bits (a plain multiply would exceed 2^53).
 */
export function pseudoAppId(uid: string): number {
  let h = 2166136261;
  for (let i = 0; i < uid.length; i++) {
    h ^= uid.charCodeAt(i);
    h = Math.imul(h, 16777619) >>> 0;
  }
  return -(1 + (h % 1073741823));
}

/** Library games with install facts, then the Battle.net games; only Battle.net ones until the library loads. */
export function mergeGameList(
  library: LibraryGame[] | undefined,
  installed: InstalledGame[] | undefined,
  battlenet: BattlenetGame[] | undefined,
): GameEntry[] {
  const index = new Map<number, InstalledGame>();
  for (const game of installed ?? []) {
    if (game.fully_installed) index.set(game.app_id, game);
  }
  const out: GameEntry[] = [];
  for (const game of library ?? []) {
    const local = index.get(game.app_id);
    const lastPlayed = Math.max(game.last_played ?? 0, local?.last_played ?? 0);
    out.push({
      ...game,
      installed: local !== undefined,
      size_bytes: local ? local.size_bytes : null,
      last_played: lastPlayed === 0 ? null : lastPlayed,
    });
  }
  for (const record of battlenet ?? []) {
    out.push({
      app_id: pseudoAppId(record.uid),
      name: record.name,
      playtime_minutes: 0,
      icon_url: null,
      fetched_at: 0,
      last_played: record.last_played,
      installed: true,
      size_bytes: null,
      bnet: record,
    });
  }
  return out;
}

/** A fully installed Steam game whose update-required bit (2) is set. */
export function awaitsUpdate(game: InstalledGame): boolean {
  return game.fully_installed && (game.state_flags & 2) !== 0;
}

/** App ids of the installed Steam games that await an update. */
export function pendingUpdateIds(installed: InstalledGame[] | undefined): Set<number> {
  const ids = new Set<number>();
  for (const game of installed ?? []) {
    if (awaitsUpdate(game)) ids.add(game.app_id);
  }
  return ids;
}

/** Battle.net games whose agent reports an update pending. */
export function pendingBattlenetGames(battlenet: BattlenetGame[] | undefined): BattlenetGame[] {
  return (battlenet ?? []).filter((g) => g.update_pending);
}

/** Pending Steam updates plus Battle.net games with an update pending: the Updates badge count. */
export function pendingUpdateCount(
  installed: InstalledGame[] | undefined,
  battlenet: BattlenetGame[] | undefined,
): number {
  return pendingUpdateIds(installed).size + pendingBattlenetGames(battlenet).length;
}

export function steamArtUrl(appId: number, file: string): string {
  return `${endpoints().steamMedia}/steam/apps/${appId}/${file}`;
}

export function battlenetArt(record: BattlenetGame): ArtRecord {
  return { cover_url: record.cover_url, header_url: null };
}

function present(url: string | null | undefined): url is string {
  return typeof url === 'string' && url !== '';
}

export function coverCandidates(appId: number, art: ArtRecord | null | undefined): string[] {
  const list =
    appId < 0
      ? [art?.cover_url, art?.header_url]
      : [
          art?.cover_url,
          steamArtUrl(appId, 'library_600x900_2x.jpg'),
          steamArtUrl(appId, 'library_600x900.jpg'),
          steamArtUrl(appId, 'library_capsule_2x.jpg'),
          steamArtUrl(appId, 'library_capsule.jpg'),
          steamArtUrl(appId, 'capsule_616x353.jpg'),
          art?.header_url,
          steamArtUrl(appId, 'header.jpg'),
        ];
  return list.filter(present);
}

export function headerArt(appId: number, art: ArtRecord | null | undefined): string {
  if (present(art?.header_url)) return art.header_url;
  if (appId < 0) return art?.cover_url ?? '';
  return steamArtUrl(appId, 'header.jpg');
}

export function heroArt(appId: number, art: ArtRecord | null | undefined): string {
  if (present(art?.hero_url)) return art.hero_url;
  if (appId < 0) return art?.cover_url ?? '';
  return steamArtUrl(appId, 'library_hero.jpg');
}

export type MultiplayerStatus = 'multiplayer' | 'single_player' | 'unknown';

export function metadataStatus(record: AppMetadata | undefined): MultiplayerStatus {
  if (!record || record.is_multiplayer === null) return 'unknown';
  return record.is_multiplayer ? 'multiplayer' : 'single_player';
}

/** The facts a view shows for one entry, the same way for Steam and Battle.net games. */
export interface EntryFacts {
  status: MultiplayerStatus;
  pendingUpdate: boolean;
  art: ArtRecord | undefined;
}

export function entryFacts(entry: GameEntry, metadata: Map<number, AppMetadata>, pending: Set<number>): EntryFacts {
  if (entry.bnet) {
    return {
      status: entry.bnet.multiplayer ? 'multiplayer' : 'single_player',
      pendingUpdate: entry.bnet.update_pending,
      art: battlenetArt(entry.bnet),
    };
  }
  const record = metadata.get(entry.app_id);
  return { status: metadataStatus(record), pendingUpdate: pending.has(entry.app_id), art: record };
}

/** Ids to hand to the store: Battle.net pseudo ids never leave the page. */
export function steamIds(entries: GameEntry[]): number[] {
  return entries.filter((e) => e.app_id > 0).map((e) => e.app_id);
}

/** A metadata id-list text (JSON array of numbers); anything else counts as empty, non-numbers dropped. */
export function parseIdList(textValue: string | null | undefined): number[] {
  if (!textValue) return [];
  try {
    const value: unknown = JSON.parse(textValue);
    return Array.isArray(value) ? value.filter((v): v is number => typeof v === 'number') : [];
  } catch {
    return [];
  }
}

export type SortOption = 'name' | 'last_played' | 'playtime';

// One collator for every game-name comparison: creating one per comparison is slow on thousands of names.
// Made on first use: the start gates load this file, and a collator loads the engine's collation data.
let collator: Intl.Collator | null = null;
function nameCollator(): Intl.Collator {
  return (collator ??= new Intl.Collator(undefined, { sensitivity: 'base', numeric: true }));
}

export function compareNames(a: string, b: string): number {
  return nameCollator().compare(a, b);
}

/** A sorted copy; Array.prototype.sort is stable, so equal keys keep the list's order. */
export function sortGames<T extends Pick<GameEntry, 'name' | 'last_played' | 'playtime_minutes'>>(
  entries: readonly T[],
  sort: SortOption,
): T[] {
  const copy = entries.slice();
  switch (sort) {
    case 'name':
      copy.sort((a, b) => nameCollator().compare(a.name, b.name));
      break;
    case 'last_played':
      copy.sort((a, b) => (b.last_played ?? 0) - (a.last_played ?? 0) || nameCollator().compare(a.name, b.name));
      break;
    case 'playtime':
      copy.sort((a, b) => b.playtime_minutes - a.playtime_minutes || nameCollator().compare(a.name, b.name));
      break;
  }
  return copy;
}

/** The game's store page, for store links the user copies. */
export function storeUrl(appId: number): string {
  return `${endpoints().steamStore}/app/${appId}/`;
}
