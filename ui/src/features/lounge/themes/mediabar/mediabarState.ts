/** The media bar's pure rules: its categories, genre folders, per-category focus memory and moves. */
import type { GameEntry } from '../../../../data/library/types';
import type { SoundName } from '../../../../sound/synth';
import { loungeText, mediaBarText } from '../../../../texts/lounge';
import type { Pivot } from '../../pivots';
import { FIRST, indexOf, listKeyIn, placeAt, settle, type Place } from '../place';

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

/** An entry's id: a game's app id, or a folder's key. */
export type EntryId = number | string;

export interface BarState {
  category: Category['key'];
  /** The focus per category key, by entry, kept while the Lounge stays open. */
  places: Partial<Record<Category['key'], Place<EntryId>>>;
  folderKey: string | null;
  folderPlace: Place<EntryId>;
  direction: Direction;
}

export const INITIAL_BAR: BarState = {
  category: 'installed',
  places: {},
  folderKey: null,
  folderPlace: FIRST,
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

/** The index of the shown category; one that went away counts as the landing list, "All games". */
export function categoryIndex(categories: readonly Category[], state: BarState): number {
  const keys = categories.map((c) => c.key);
  return Math.max(0, keys.indexOf(listKeyIn(keys, state.category) ?? state.category));
}

export function openFolder(categories: readonly Category[], state: BarState): Folder | null {
  if (state.folderKey === null) return null;
  return categories[categoryIndex(categories, state)]?.folders.find((f) => f.key === state.folderKey) ?? null;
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

export const entryId = (entry: Entry): EntryId => (entry.kind === 'game' ? entry.game.app_id : entry.folder.key);

export function currentEntries(categories: readonly Category[], state: BarState): Entry[] {
  const folder = openFolder(categories, state);
  if (folder) return entriesOf(folder.games);
  const category = categories[categoryIndex(categories, state)];
  if (!category) return [];
  if (category.key === 'genres') return category.folders.map((f) => ({ kind: 'folder', folder: f }));
  return entriesOf(category.games);
}

function currentPlace(state: BarState): Place<EntryId> {
  return state.folderKey !== null ? state.folderPlace : (state.places[state.category] ?? FIRST);
}

function withPlace(state: BarState, place: Place<EntryId>): BarState {
  if (state.folderKey !== null) return { ...state, folderPlace: place };
  return { ...state, places: { ...state.places, [state.category]: place } };
}

/** The focus: the stored entry where it stands now, else its last index clamped to the entries. */
export function focusIndex(categories: readonly Category[], state: BarState): number {
  return indexOf(currentEntries(categories, state), currentPlace(state), entryId);
}

/**
 * The state as recomputed lists show it: a category that went away gives way to "All games" at the same game,
 * a folder that went away closes, and the focus is stored at the entry shown. The same state when nothing
 * changed.
 */
export function settleBar(categories: readonly Category[], state: BarState): BarState {
  let next = state;
  const category = categories[categoryIndex(categories, state)]?.key ?? state.category;
  if (category !== state.category) {
    // The landing list takes the focused game along; it holds every game.
    const landing = { id: currentPlace(state).id, index: (state.places[category] ?? FIRST).index };
    next = { ...next, category, folderKey: null, folderPlace: FIRST, places: { ...next.places, [category]: landing } };
  }
  if (next.folderKey !== null && openFolder(categories, next) === null)
    next = { ...next, folderKey: null, folderPlace: FIRST };
  const place = currentPlace(next);
  const settled = settle(currentEntries(categories, next), place, entryId);
  return settled === place ? next : withPlace(next, settled);
}

/** After a new sort every list keeps its focus index, not its game. */
export function keepIndexes(state: BarState): BarState {
  const places: BarState['places'] = {};
  for (const [key, place] of Object.entries(state.places)) places[key as Category['key']] = { ...place, id: null };
  return { ...state, places, folderPlace: { ...state.folderPlace, id: null } };
}

export interface Step {
  state: BarState;
  sound: SoundName | null;
}

export function moveTo(categories: readonly Category[], state: BarState, index: number): Step {
  const entries = currentEntries(categories, state);
  const next = Math.max(0, Math.min(entries.length - 1, index));
  if (entries.length === 0 || next === focusIndex(categories, state)) return { state, sound: null };
  return { state: withPlace(state, placeAt(entries, next, entryId)), sound: 'move' };
}

/** Changing category never wraps; a real change closes any folder and sets the slide direction. */
export function changeCategory(categories: readonly Category[], state: BarState, by: number): Step {
  const from = categoryIndex(categories, state);
  const next = Math.max(0, Math.min(categories.length - 1, from + by));
  if (next === from) return { state, sound: null };
  return selectCategory(state, categories[next]!.key, by > 0 ? 'from-right' : 'from-left');
}

export function selectCategory(state: BarState, key: Category['key'], direction: Direction): Step {
  return { state: { ...state, category: key, folderKey: null, folderPlace: FIRST, direction }, sound: 'switch' };
}

export function enterFolder(state: BarState, key: string): Step {
  return { state: { ...state, folderKey: key, folderPlace: FIRST, direction: 'from-right' }, sound: 'open' };
}

export function leaveFolder(state: BarState): Step {
  if (state.folderKey === null) return { state, sound: null };
  return { state: { ...state, folderKey: null, folderPlace: FIRST, direction: 'from-left' }, sound: 'back' };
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
