/** The Lounge's game lists (pivots), its sort cycle, theme cycle and playtime text. */
import { parseIdList, sortGames, type SortOption } from '../../data/library/games';
import { GENRES, sortLabels } from '../../texts/library';
import type { AppMetadata, GameEntry } from '../../data/library/types';
import { loungeText, loungeThemes } from '../../texts/lounge';

export interface Pivot {
  key: string;
  label: string;
  games: GameEntry[];
}

/** What the pivots read of the friends-playing report. */
export interface FriendsGame {
  app_id: number;
  owned: boolean;
}

const RECENT_LIMIT = 30;
const SORT_CYCLE: readonly SortOption[] = ['name', 'last_played', 'playtime'];

export function asSort(value: string | undefined): SortOption {
  return (SORT_CYCLE as readonly string[]).includes(value ?? '') ? (value as SortOption) : 'name';
}

export function nextSort(sort: SortOption): SortOption {
  return SORT_CYCLE[(SORT_CYCLE.indexOf(sort) + 1) % SORT_CYCLE.length]!;
}

export function sortHint(sort: string): string {
  return `${loungeText.sortPrefix}${sortLabels[asSort(sort)]}`;
}

export type ThemeKey = (typeof loungeThemes)[number]['key'];

export function asTheme(value: string | undefined): ThemeKey {
  return loungeThemes.find((t) => t.key === value)?.key ?? 'grid';
}

export function nextTheme(value: string | undefined): ThemeKey {
  const at = loungeThemes.findIndex((t) => t.key === asTheme(value));
  return loungeThemes[(at + 1) % loungeThemes.length]!.key;
}

export function themeLabel(value: string | undefined): string {
  return loungeThemes.find((t) => t.key === asTheme(value))!.label;
}

export function buildPivots(
  games: readonly GameEntry[],
  metadata: ReadonlyMap<number, AppMetadata>,
  friends: readonly FriendsGame[] | undefined,
  sort: SortOption,
): Pivot[] {
  const sorted = sortGames(games, sort);
  const pivots: Pivot[] = [
    { key: 'installed', label: loungeText.installed, games: sorted.filter((g) => g.installed) },
    {
      key: 'recent',
      label: loungeText.recent,
      games: sortGames(
        games.filter((g) => g.last_played !== null),
        'last_played',
      ).slice(0, RECENT_LIMIT),
    },
  ];
  const byId = new Map(games.map((g) => [g.app_id, g]));
  const playing = (friends ?? [])
    .filter((f) => f.owned)
    .map((f) => byId.get(f.app_id))
    .filter((g): g is GameEntry => g !== undefined);
  if (playing.length > 0) pivots.push({ key: 'friends', label: loungeText.friends, games: playing });
  pivots.push({ key: 'all', label: loungeText.all, games: sorted });

  const tagsOf = new Map<number, Set<number>>();
  for (const game of sorted) {
    const record = metadata.get(game.app_id);
    if (record?.tag_ids) tagsOf.set(game.app_id, new Set(parseIdList(record.tag_ids)));
  }
  for (const genre of GENRES) {
    const list = sorted.filter((g) => tagsOf.get(g.app_id)?.has(genre.id) === true);
    if (list.length > 0) pivots.push({ key: `genre:${genre.id}`, label: genre.label, games: list });
  }
  return pivots;
}

/** The "All games" list, which is always present. */
export function allGames(pivots: readonly Pivot[]): GameEntry[] {
  return pivots.find((p) => p.key === 'all')?.games ?? [];
}

export function loungePlaytime(minutes: number): string {
  if (minutes === 0) return loungeText.neverPlayed;
  if (minutes < 60) return `${minutes}${loungeText.minutesSuffix}`;
  const hours = minutes / 60;
  return `${hours < 10 ? hours.toFixed(1) : Math.round(hours)}${loungeText.hoursSuffix}`;
}
