/**
 * A long list or grid that keeps in the document only the rows near the view of its scrolling box, while
 * the keyboard still reaches every entry: one entry at a time is in the tab order (the active one, the
 * first until another takes the focus), the arrows, Page Up/Down, Home and End move the focus by index,
 * and the entry moved to is mounted at once and scrolled into the window. The active entry stays mounted
 * wherever the view is, so the focus is never lost to a scroll.
 *
 * The user's place is held by key, so a new list (grown, shrunk or sorted anew by arriving data) leaves
 * them on the same entry: the active entry stays active and keeps the focus, and the view scrolls so that
 * the entry it was showing stays where it was on the screen. The user's own sort, filters, search or view
 * are the list's order: a new order shows the list from its top, with its first entry in the tab order.
 */
import { defaultRangeExtractor, measureElement, useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useLayoutEffect, useMemo, useRef, useState, type FocusEvent, type KeyboardEvent } from 'react';
import { movedIndex } from './keyMoves';
import { observeLaidOutRect } from './laidOutRect';
import { scrollParent } from './scrollParent';
import { useKeptView } from './useKeptView';
import { watchFocus } from './watchFocus';
import { watchPlace } from './watchPlace';

export interface WindowedOptions<T> {
  items: readonly T[];
  keyOf: (item: T) => string | number;
  /** The user's choices that made `items` (sort, filters, search, view); a new one starts at the top. */
  order?: string | undefined;
  /** Entries per row for a list box `width` pixels wide; a plain list has one. */
  columnsFor?: ((width: number) => number) | undefined;
  /** A row's expected height, gap included, until it is measured. */
  rowHeight: (width: number, columns: number) => number;
  /** Space between rows that their measured height leaves out. */
  gap?: number | undefined;
  /** The height a sticky bar covers at the top of the scrolling box, kept clear when scrolling to an entry. */
  coveredTop?: number | undefined;
  /** Rows mounted beyond each side of the view; tall rows of many entries need fewer. */
  overscanRows?: number | undefined;
}

export interface WindowedRow<T> {
  /** The row's place among all rows, for its measuring attribute. */
  index: number;
  /** Its offset from the top of the list box. */
  offset: number;
  entries: ReadonlyArray<{ item: T; index: number }>;
}

const ONE_COLUMN = () => 1;
const OVERSCAN_ROWS = 4;

/** The entry that is in the tab order, with the index it had when it became so. */
interface Active {
  key: string;
  index: number;
}

function withRow(rows: number[], row: number, rowCount: number): number[] {
  if (row >= rowCount || rows.includes(row)) return rows;
  return [...rows, row].sort((a, b) => a - b);
}

export function useWindowedEntries<T, E extends HTMLElement = HTMLDivElement>({
  items,
  keyOf,
  order = '',
  columnsFor = ONE_COLUMN,
  rowHeight,
  gap = 0,
  coveredTop = 0,
  overscanRows = OVERSCAN_ROWS,
}: WindowedOptions<T>) {
  const listRef = useRef<E>(null);
  const [scrollBox, setScrollBox] = useState<HTMLElement | null>(null);
  const [width, setWidth] = useState(0);
  // Where the list box starts inside the scrolling box's content (a toolbar or a strip may stand above it).
  const [margin, setMargin] = useState(0);
  const [active, setActive] = useState<Active | null>(null);
  const pendingFocus = useRef<string | null>(null);
  const lastItems = useRef(items);
  const lastOrder = useRef(order);
  // Whether the focus is on the list: an entry that the list's own update moves or removes loses it to
  // the page's body, and the update hands it back.
  const focusInside = useRef(false);

  const columns = columnsFor(width);
  // A grid's rows wait for its width (where a width can be watched at all): rows laid out for a guessed
  // width would all be mounted anew once the columns are known.
  const widthComing = columnsFor !== ONE_COLUMN && width === 0 && typeof ResizeObserver !== 'undefined';
  const rowCount = widthComing ? 0 : Math.ceil(items.length / columns);
  // Keys are looked up one at a time (the active entry, a key press) rather than indexed: a map of every
  // key would cost a pass and an allocation per entry on each new list, for a lookup or two. The entry's
  // last known index is tried first, so a walk with the arrows scans nothing.
  const indexOfKey = useCallback(
    (key: string, guess?: number): number | undefined => {
      const guessed = guess === undefined ? undefined : items[guess];
      if (guessed !== undefined && String(keyOf(guessed)) === key) return guess;
      const index = items.findIndex((item) => String(keyOf(item)) === key);
      return index < 0 ? undefined : index;
    },
    [items, keyOf],
  );
  const activeIndex = useMemo(
    () => (active === null ? undefined : indexOfKey(active.key, active.index)) ?? 0,
    [active, indexOfKey],
  );
  const activeRow = Math.floor(activeIndex / columns);

  useLayoutEffect(() => {
    const list = listRef.current;
    const box = scrollParent(list);
    setScrollBox(box);
    if (!list) return;
    const measure = () => {
      // A box that is not laid out (a hidden tab) keeps its last width and place.
      if (list.clientWidth === 0) return;
      setWidth(list.clientWidth);
      const next = list.getBoundingClientRect().top - box.getBoundingClientRect().top + box.scrollTop;
      setMargin((before) => (Math.abs(before - next) < 1 ? before : next));
    };
    // Once before the first paint; from then on only when the place may have moved.
    measure();
    const stopFocusWatch = watchFocus(list, focusInside);
    if (typeof ResizeObserver === 'undefined') return stopFocusWatch;
    const stopPlaceWatch = watchPlace(list, box, measure);
    return () => {
      stopFocusWatch();
      stopPlaceWatch();
    };
  }, []);

  const virtualizer = useVirtualizer({
    count: rowCount,
    getScrollElement: () => scrollBox,
    estimateSize: () => rowHeight(width, columns),
    overscan: overscanRows,
    gap,
    observeElementRect: observeLaidOutRect,
    // A row is measured by its size observer, after the layout that placed it: reading its size as it
    // mounts would force a layout per row. Until then, and while it is not laid out (in a hidden tab), it
    // keeps its last size or the estimate rather than counting as empty.
    measureElement: (element, entry, instance) =>
      (entry ? measureElement(element, entry, instance) : 0) ||
      (instance.itemSizeCache.get(instance.options.getItemKey(instance.indexFromElement(element))) ??
        rowHeight(width, columns)),
    scrollMargin: margin,
    scrollPaddingStart: coveredTop,
    rangeExtractor: (range) => withRow(defaultRangeExtractor(range), activeRow, rowCount),
  });

  // An active entry that left hands its place to the entry now at its index, the last one when the list
  // ends before it; under a new order the first entry takes it. The focus follows when the update took it
  // from the list.
  useLayoutEffect(() => {
    const before = lastItems.current;
    const reordered = lastOrder.current !== order;
    lastItems.current = items;
    lastOrder.current = order;
    const list = listRef.current;
    if ((before === items && !reordered) || !list) return;
    let activeKey = active?.key ?? null;
    if (reordered) {
      activeKey = items[0] === undefined ? null : String(keyOf(items[0]));
      setActive(null);
    } else if (active !== null && indexOfKey(active.key, active.index) === undefined) {
      const at = before.findIndex((item) => String(keyOf(item)) === active.key);
      const next = items[Math.min(at, items.length - 1)];
      activeKey = at < 0 || next === undefined ? null : String(keyOf(next));
      setActive(activeKey === null ? null : { key: activeKey, index: Math.min(at, items.length - 1) });
    }
    if (focusInside.current && !list.contains(document.activeElement) && activeKey !== null) {
      pendingFocus.current = activeKey;
    }
    // Only a new list or order moves the active entry; the other inputs are read as they are now.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [items, order]);
  useKeptView({
    items,
    keyOf,
    order,
    columns,
    virtualizer,
    scrollBox,
    coveredStart: coveredTop,
    preferredKey: () => active?.key ?? null,
    indexOfKey,
  });

  // A focus move waits for its entry to mount.
  useLayoutEffect(() => {
    const key = pendingFocus.current;
    const list = listRef.current;
    if (key === null || !list) return;
    const target = Array.from(list.querySelectorAll<HTMLElement>('[data-entry-key]')).find(
      (node) => node.dataset.entryKey === key,
    );
    if (!target) return;
    pendingFocus.current = null;
    target.focus({ preventScroll: true });
  });

  /** Moves the focus to the entry at `index`, scrolling it into the window. */
  const focusIndex = useCallback(
    (index: number) => {
      const key = String(keyOf(items[index]!));
      setActive({ key, index });
      pendingFocus.current = key;
      virtualizer.scrollToIndex(Math.floor(index / columns), { align: 'auto' });
    },
    [items, keyOf, virtualizer, columns],
  );

  /** Moves the focus to the entry with `key`, scrolling it into the window; false when it is not listed. */
  const focusKey = useCallback(
    (key: string | number) => {
      const index = indexOfKey(String(key));
      if (index !== undefined) focusIndex(index);
      return index !== undefined;
    },
    [indexOfKey, focusIndex],
  );

  const onKeyDown = (event: KeyboardEvent<E>) => {
    const key = (event.target as HTMLElement).dataset.entryKey;
    const from = key === undefined ? undefined : indexOfKey(key, activeIndex);
    if (from === undefined) return;
    const rows = virtualizer.getVirtualItems();
    const seenRow = rows.length > 0 ? virtualizer.getTotalSize() / Math.max(1, rowCount) : rowHeight(width, columns);
    const visible = (scrollBox?.clientHeight ?? 0) - coveredTop;
    const next = movedIndex(event.key, from, items.length, columns, Math.floor(visible / seenRow) - 1);
    if (next === null) return;
    event.preventDefault();
    focusIndex(next);
  };

  const onFocus = (event: FocusEvent<E>) => {
    const key = (event.target as HTMLElement).dataset.entryKey;
    // A click or Tab that lands on another entry: its index is looked up once, when the window needs it.
    if (key !== undefined && key !== active?.key) setActive({ key, index: -1 });
  };

  const rows: Array<WindowedRow<T>> = virtualizer.getVirtualItems().map((row) => ({
    index: row.index,
    offset: row.start - margin,
    entries: items
      .slice(row.index * columns, (row.index + 1) * columns)
      .map((item, i) => ({ item, index: row.index * columns + i })),
  }));

  return {
    rows,
    columns,
    focusKey,
    /** Spread on the list box: its ref, size, keyboard moves and focus tracking. */
    listProps: {
      ref: listRef,
      style: { position: 'relative' as const, height: virtualizer.getTotalSize() },
      onKeyDown,
      onFocus,
    },
    /** The ref each row element takes (with `data-index` set to its index) to be measured. */
    measureRow: virtualizer.measureElement,
    /** Whether the entry at `index` is the one in the tab order; its focusable element also carries
     * `data-entry-key`, the entry's key as text, for the moves to find it. */
    isTabbable: (index: number) => index === activeIndex,
    /** Spread on an entry's list item: where it stands in the whole list. */
    itemProps: (index: number) => ({
      role: 'listitem' as const,
      'aria-setsize': items.length,
      'aria-posinset': index + 1,
    }),
  };
}

export type WindowedEntries<T, E extends HTMLElement = HTMLDivElement> = ReturnType<typeof useWindowedEntries<T, E>>;
