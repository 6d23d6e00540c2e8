/**
 * A place in a list that is recomputed under the user (a report arrives or goes, more games arrive, a game is
 * uninstalled): the place follows its item by id, and keeps the item's last index for when the item leaves.
 */

/** The list that a theme shows when the one it showed went away: "All games", which holds every game. */
export const LANDING_LIST = 'all';

export interface Place<Id> {
  /** The focused item; null before the list had one, or after a sort that keeps only the index. */
  id: Id | null;
  /** Where the item stood when last seen. */
  index: number;
}

export const FIRST: Place<never> = { id: null, index: 0 };

/** The index the place shows in `items`: its item's, else its last index clamped to the list. */
export function indexOf<T, Id>(items: readonly T[], place: Place<Id>, idOf: (item: T) => Id): number {
  if (place.id !== null) {
    // Most lists come back with the item where it was: look there before searching.
    const there = items[place.index];
    if (there !== undefined && idOf(there) === place.id) return place.index;
    const found = items.findIndex((item) => idOf(item) === place.id);
    if (found >= 0) return found;
  }
  return Math.max(0, Math.min(items.length - 1, place.index));
}

/** The place of the item at `index`, or an empty place at that index when the list has no item there. */
export function placeAt<T, Id>(items: readonly T[], index: number, idOf: (item: T) => Id): Place<Id> {
  const item = items[index];
  return { id: item === undefined ? null : idOf(item), index };
}

/**
 * The place as the list shows it now: the item that is focused, at its current index. Returns `place` itself
 * when nothing moved, so that a caller can store the result without a needless update.
 */
export function settle<T, Id>(items: readonly T[], place: Place<Id>, idOf: (item: T) => Id): Place<Id> {
  const next = placeAt(items, indexOf(items, place, idOf), idOf);
  return next.id === place.id && next.index === place.index ? place : next;
}

/** The list `key`, or the landing list when `key` went away, or the first list when there is no landing list. */
export function listKeyIn<K extends string>(keys: readonly K[], key: K): K | undefined {
  if (keys.includes(key)) return key;
  return keys.find((k) => k === LANDING_LIST) ?? keys[0];
}
