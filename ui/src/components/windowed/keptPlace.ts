/**
 * Where a windowed list's view stands, by its entries' keys rather than by pixels: when the data brings a
 * list that is grown, shrunk or sorted anew, the view scrolls so that the entry the user was at stays where
 * it was on the screen.
 */

/** A row as the last commit laid it out, in the scrolling box's content. */
export interface LaidOutRow {
  index: number;
  start: number;
  end: number;
}

/** What the view showed before the list changed. */
export interface ShownPlace {
  /** The key of the entry at an index of the earlier list; undefined past its end. */
  keyAt: (index: number) => string | undefined;
  columns: number;
  rows: readonly LaidOutRow[];
  /** The scroll offset and the part of the box the list shows in (a sticky bar covers its top). */
  scrollOffset: number;
  viewTop: number;
  viewBottom: number;
  /** The entry the user is on (the one in the tab order, the focused card), when there is one. */
  activeKey: string | null;
}

/** An entry to keep in place, with its row's top edge seen from the scroll offset. */
export interface Anchor {
  key: string;
  offset: number;
}

/**
 * The entries the view can keep in place, best first: the user's entry when its row is in the view, then
 * every entry of the rows in the view from the top, so one that left gives way to the next.
 */
export function anchorsOf(shown: ShownPlace): Anchor[] {
  const inView = shown.rows.filter((row) => row.start < shown.viewBottom && row.end > shown.viewTop);
  const anchors: Anchor[] = [];
  for (const row of inView) {
    const offset = row.start - shown.scrollOffset;
    for (let index = row.index * shown.columns; index < (row.index + 1) * shown.columns; index++) {
      const key = shown.keyAt(index);
      if (key === undefined) break;
      if (key === shown.activeKey) anchors.unshift({ key, offset });
      else anchors.push({ key, offset });
    }
  }
  return anchors;
}

/**
 * The scroll offset that keeps the first anchor still listed where it was, or null when none of the shown
 * entries is left: then the view keeps its offset.
 */
export function keptScrollOffset(
  anchors: readonly Anchor[],
  rowOf: (key: string) => number | undefined,
  rowStart: (row: number) => number,
): number | null {
  for (const anchor of anchors) {
    const row = rowOf(anchor.key);
    if (row !== undefined) return rowStart(row) - anchor.offset;
  }
  return null;
}
