/** The shared-games table's rules: which games pass the filters, their order, and the playtime cell. */
import type { MultiplayerStatus } from '../../data/library/games';
import { playtimeText } from '../../formats/values';
import type { UserRecord } from '../../data/account/types';
import { groupText } from '../../texts/group';
import type { GroupMember, SharedGame } from '../../data/group/types';

export type OwnershipFilter = 'all' | 'some';
export type MultiplayerFilter = 'all' | 'multiplayer';
export type SortColumn = 'name' | 'installed' | 'playtime';
export interface TableSort {
  column: SortColumn;
  ascending: boolean;
}

export const INITIAL_SORT: TableSort = { column: 'name', ascending: true };

export function asOwnershipFilter(value: string | undefined): OwnershipFilter {
  return value === 'some' ? 'some' : 'all';
}

export function passesFilters(
  game: SharedGame,
  ownership: OwnershipFilter,
  multiplayer: MultiplayerFilter,
  status: MultiplayerStatus,
): boolean {
  if (ownership === 'all' && !game.all_members_own) return false;
  if (ownership === 'some' && (game.all_members_own || game.owners.length < 2)) return false;
  return multiplayer === 'all' || status === 'multiplayer';
}

/** Clicking the current column turns it round; another column starts ascending for names, else descending. */
export function nextSort(current: TableSort, column: SortColumn): TableSort {
  if (current.column === column) return { column, ascending: !current.ascending };
  return { column, ascending: column === 'name' };
}

let nameCollator: Intl.Collator | null = null;

/**
 * The games in table order. The sort is stable and the direction is applied inside the comparator, so
 * equal keys keep the report's order in both directions.
 */
export function sortSharedGames(games: readonly SharedGame[], sort: TableSort): SharedGame[] {
  const sign = sort.ascending ? 1 : -1;
  if (sort.column === 'name') {
    nameCollator ??= new Intl.Collator();
    const collator = nameCollator;
    const keyed = games.map((game) => ({ game, key: game.name.toLowerCase() }));
    keyed.sort((a, b) => sign * collator.compare(a.key, b.key));
    return keyed.map((k) => k.game);
  }
  const value =
    sort.column === 'installed' ? (g: SharedGame) => g.installed_count : (g: SharedGame) => g.total_playtime_minutes;
  return games.slice().sort((a, b) => sign * (value(a) - value(b)));
}

/** The table's playtime: a dash for none, otherwise the shared playtime format. */
export function tablePlaytime(minutes: number): string {
  return minutes === 0 ? groupText.noPlaytime : playtimeText(minutes);
}

export interface VisibleMember {
  steamId: string;
  personaName: string;
  avatarUrl: string | null;
}

/** The host, then the members whose libraries are in the report; empty while the user is unknown. */
export function visibleMembers(
  user: UserRecord | null | undefined,
  members: readonly GroupMember[],
  privateIds: readonly string[],
): VisibleMember[] {
  if (!user) return [];
  const hidden = new Set(privateIds);
  return [
    { steamId: user.steam_id, personaName: user.persona_name, avatarUrl: user.avatar_url },
    ...members
      .filter((m) => !hidden.has(m.steam_id))
      .map((m) => ({ steamId: m.steam_id, personaName: m.persona_name, avatarUrl: m.avatar_url })),
  ];
}
