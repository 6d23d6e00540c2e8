/** The media bar's pure rules: its categories, genre folders, per-category focus memory and moves. */
import type { GameEntry } from '../../../../data/library/types';
import type { SoundName } from '../../../../sound/synth';
import { loungeText, mediaBarText } from '../../../../texts/lounge';
import type { Pivot } from '../../pivots';

export interface Folder {
  key: string;
  label: string;
  games: GameEntry[];
}

export type CategoryIcon = 'clock' | 'drive' | 'squares' | 'people' | 'folder';

export interface Category {
  key: 'recent' | 'installed' | 'all' | 'friends' | 'genres';
  label: string;
  icon: CategoryIcon;
  games: GameEntry[];
  folders: Folder[];
}

export type Entry = { kind: 'game'; game: GameEntry } | { kind: 'folder'; folder: Folder };

export type Direction = 'from-right' | 'from-left';

export interface BarState {
  category: number;
  focusByKey: Record<string, number>;
  folderKey: string | null;
  folderFocus: number;
  direction: Direction;
}

export const INITIAL_BAR: BarState = {
  category: 1,
  focusByKey: {},
  folderKey: null,
  folderFocus: 0,
  direction: 'from-right',
};

export function buildCategories(pivots: readonly Pivot[]): Category[] {
  const gamesOf = (key: string) => pivots.find((p) => p.key === key)?.games ?? [];
  const categories: Category[] = [
    { key: 'recent', label: loungeText.recent, icon: 'clock', games: gamesOf('recent'), folders: [] },
    { key: 'installed', label: loungeText.installed, icon: 'drive', games: gamesOf('installed'), folders: [] },
    { key: 'all', label: loungeText.all, icon: 'squares', games: gamesOf('all'), folders: [] },
  ];
  const friends = gamesOf('friends');
  if (friends.length > 0)
    categories.push({ key: 'friends', label: loungeText.friends, icon: 'people', games: friends, folders: [] });
  const folders = pivots
    .filter((p) => p.key.startsWith('genre:'))
    .map((p) => ({ key: p.key, label: p.label, games: p.games }));
  if (folders.length > 0)
    categories.push({ key: 'genres', label: mediaBarText.genres, icon: 'folder', games: [], folders });
  return categories;
}

export function openFolder(categories: readonly Category[], state: BarState): Folder | null {
  if (state.folderKey === null) return null;
  return categories[state.category]?.folders.find((f) => f.key === state.folderKey) ?? null;
}

/** Entries per game list, built once per list: every step reads them several times, and a list can hold thousands. */
const gameEntries = new WeakMap<readonly GameEntry[], Entry[]>();

function entriesOf(games: readonly GameEntry[]): Entry[] {
  let entries = gameEntries.get(games);
  if (!entries) {
    entries = games.map((game) => ({ kind: 'game', game }));
    gameEntries.set(games, entries);
  }
  return entries;
}

export function currentEntries(categories: readonly Category[], state: BarState): Entry[] {
  const folder = openFolder(categories, state);
  if (folder) return entriesOf(folder.games);
  const category = categories[state.category];
  if (!category) return [];
  if (category.key === 'genres') return category.folders.map((f) => ({ kind: 'folder', folder: f }));
  return entriesOf(category.games);
}

/** The stored focus, clamped to the entries. */
export function focusIndex(categories: readonly Category[], state: BarState): number {
  const count = currentEntries(categories, state).length;
  const stored =
    state.folderKey !== null ? state.folderFocus : (state.focusByKey[categories[state.category]?.key ?? ''] ?? 0);
  return Math.max(0, Math.min(count - 1, stored));
}

export interface Step {
  state: BarState;
  sound: SoundName | null;
}

export function moveTo(categories: readonly Category[], state: BarState, index: number): Step {
  const count = currentEntries(categories, state).length;
  const next = Math.max(0, Math.min(count - 1, index));
  if (count === 0 || next === focusIndex(categories, state)) return { state, sound: null };
  if (state.folderKey !== null) return { state: { ...state, folderFocus: next }, sound: 'move' };
  const key = categories[state.category]!.key;
  return { state: { ...state, focusByKey: { ...state.focusByKey, [key]: next } }, sound: 'move' };
}

/** Changing category never wraps; a real change closes any folder and sets the slide direction. */
export function changeCategory(categories: readonly Category[], state: BarState, by: number): Step {
  const next = Math.max(0, Math.min(categories.length - 1, state.category + by));
  if (next === state.category) return { state, sound: null };
  return selectCategory(state, next, by > 0 ? 'from-right' : 'from-left');
}

export function selectCategory(state: BarState, index: number, direction: Direction): Step {
  return { state: { ...state, category: index, folderKey: null, folderFocus: 0, direction }, sound: 'switch' };
}

export function enterFolder(state: BarState, key: string): Step {
  return { state: { ...state, folderKey: key, folderFocus: 0, direction: 'from-right' }, sound: 'open' };
}

export function leaveFolder(state: BarState): Step {
  if (state.folderKey === null) return { state, sound: null };
  return { state: { ...state, folderKey: null, folderFocus: 0, direction: 'from-left' }, sound: 'back' };
}

/** The next or previous game among the entries, skipping folders; null at either end. */
export function neighbourGame(entries: readonly Entry[], appId: number, by: -1 | 1): number | null {
  const at = entries.findIndex((e) => e.kind === 'game' && e.game.app_id === appId);
  if (at < 0) return null;
  for (let i = at + by; i >= 0 && i < entries.length; i += by) {
    if (entries[i]!.kind === 'game') return i;
  }
  return null;
}

export function entryDetail(game: GameEntry, pending: boolean): string {
  const parts: string[] = [game.installed ? loungeText.chipInstalled : mediaBarText.notInstalled];
  if (game.bnet) parts.push(loungeText.battlenet);
  else if (game.playtime_minutes === 0) parts.push(mediaBarText.neverPlayed);
  else if (game.playtime_minutes < 60) parts.push(`${game.playtime_minutes}${mediaBarText.minPlayed}`);
  else parts.push(`${Math.round(game.playtime_minutes / 60)}${mediaBarText.hoursPlayed}`);
  if (pending) parts.push(mediaBarText.updatePending);
  return parts.join(' \u00b7 ');
}
