/**
 * Scrolls a windowed list's view along with a new list of its data, so that the entries it was showing
 * stay where they were on the screen (keptPlace says which one is kept). A new list under a new order (the
 * user's own sort, filters, search or view) starts at the top instead: the entries shown before say nothing
 * about where the user wants to be in it.
 */
import type { Virtualizer } from '@tanstack/react-virtual';
import { useLayoutEffect, useRef } from 'react';
import { anchorsOf, keptScrollOffset, type LaidOutRow } from './keptPlace';

export interface KeptViewOptions<T> {
  items: readonly T[];
  keyOf: (item: T) => string | number;
  /** The user's choices that made `items`; a new one scrolls to the top. */
  order: string;
  /** Entries per row; a row of cards or a plain list has one. */
  columns: number;
  virtualizer: Pick<
    Virtualizer<HTMLElement, Element>,
    'scrollOffset' | 'measurementsCache' | 'scrollToOffset' | 'getVirtualItems'
  >;
  scrollBox: HTMLElement | null;
  horizontal?: boolean;
  /** What a sticky bar covers at the view's start. */
  coveredStart?: number;
  /** The entry to keep first while it is in the view (the one the user is on), read when the list changes. */
  preferredKey: () => string | null;
  /** Where the entry of `key` now stands in `items`, or undefined when it left. */
  indexOfKey: (key: string) => number | undefined;
}

/** The list and its rows as the last commit laid them out. */
interface LastLayout<T> {
  items: readonly T[];
  order: string;
  columns: number;
  rows: LaidOutRow[];
}

export function useKeptView<T>({
  items,
  keyOf,
  order,
  columns,
  virtualizer,
  scrollBox,
  horizontal = false,
  coveredStart = 0,
  preferredKey,
  indexOfKey,
}: KeptViewOptions<T>): void {
  const lastLayout = useRef<LastLayout<T> | null>(null);

  useLayoutEffect(() => {
    const before = lastLayout.current;
    if (before === null || (before.items === items && before.order === order) || !scrollBox) return;
    const scrollOffset = virtualizer.scrollOffset ?? (horizontal ? scrollBox.scrollLeft : scrollBox.scrollTop);
    if (before.order !== order) {
      if (scrollOffset > 0) virtualizer.scrollToOffset(0);
      return;
    }
    const anchors = anchorsOf({
      keyAt: (index) => {
        const item = before.items[index];
        return item === undefined ? undefined : String(keyOf(item));
      },
      columns: before.columns,
      rows: before.rows,
      scrollOffset,
      viewTop: scrollOffset + coveredStart,
      viewBottom: scrollOffset + (horizontal ? scrollBox.clientWidth : scrollBox.clientHeight),
      activeKey: preferredKey(),
    });
    const rowOf = (key: string) => {
      const index = indexOfKey(key);
      return index === undefined ? undefined : Math.floor(index / columns);
    };
    const target = keptScrollOffset(anchors, rowOf, (row) => virtualizer.measurementsCache[row]?.start ?? 0);
    if (target !== null && Math.abs(target - scrollOffset) >= 1) virtualizer.scrollToOffset(Math.max(0, target));
    // Only a new list or order moves the view; the other inputs are read as they are now.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [items, order]);

  const laidOut = virtualizer.getVirtualItems();
  // What this commit shows, for the next list to find its place in.
  useLayoutEffect(() => {
    lastLayout.current = {
      items,
      order,
      columns,
      rows: laidOut.map(({ index, start, end }) => ({ index, start, end })),
    };
  });
}
