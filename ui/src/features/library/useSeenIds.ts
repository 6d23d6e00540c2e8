/**
 * Which entries of the Library have come near the visible area once. Rows and tiles mount their art and
 * their download-estimate chip only then, so thousands of mounted entries neither ask for estimates nor
 * hold images (nor the browser's lazy-image watch) for games the user never scrolled to.
 *
 * An IntersectionObserver per entry made the browser re-check thousands of targets after every layout
 * change (a sort, a filter, a dialog opening). Instead, after a scroll, a resize or a change of the shown
 * entries, one pass finds the entries near the viewport with a binary search over their boxes: the shown
 * entries stand in document order, top to bottom, so the cost follows the rows on screen, not the list.
 */
import { useEffect, useRef, useState, type RefObject } from 'react';

/** How far outside the viewport an entry counts as near, in CSS pixels. */
export const SEEN_MARGIN = 400;

export interface Box {
  top: number;
  bottom: number;
}

/**
 * The entries [start, end) whose boxes reach into [low, high]. The boxes must come in reading order (a
 * list's rows or a grid's rows of tiles): tops never decrease, and neither do bottoms.
 */
export function nearRange(count: number, boxAt: (index: number) => Box, low: number, high: number): [number, number] {
  let lo = 0;
  let hi = count;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (boxAt(mid).bottom < low) lo = mid + 1;
    else hi = mid;
  }
  let end = lo;
  while (end < count && boxAt(end).top <= high) end++;
  return [lo, end];
}

const NONE: ReadonlySet<number> = new Set();

/**
 * `ids` are the shown entries in document order and `childAt` the index of each one's element among the
 * container's children (the hidden ones stay mounted between them). A change of `layout` (list or covers)
 * measures again, since the same entries then fill the screen differently. The set only grows.
 */
export function useSeenIds(
  container: RefObject<HTMLElement | null>,
  ids: readonly number[],
  childAt: readonly number[],
  layout: string,
): ReadonlySet<number> {
  const [seen, setSeen] = useState(NONE);
  const current = useRef({ ids, childAt });

  const measure = useRef(() => {
    const node = container.current;
    if (!node) return;
    const { ids: shown, childAt: at } = current.current;
    const children = node.children;
    const boxes = new Map<number, Box>();
    const boxAt = (i: number): Box => {
      let box = boxes.get(i);
      if (!box) {
        box = children[at[i]!]?.getBoundingClientRect() ?? { top: Infinity, bottom: Infinity };
        boxes.set(i, box);
      }
      return box;
    };
    const [start, end] = nearRange(shown.length, boxAt, -SEEN_MARGIN, window.innerHeight + SEEN_MARGIN);
    setSeen((before) => {
      let next: Set<number> | null = null;
      for (let i = start; i < end; i++) {
        const id = shown[i]!;
        if (before.has(id)) continue;
        next ??= new Set(before);
        next.add(id);
      }
      return next ?? before;
    });
  }).current;

  // Measured on the frame after a change of the shown entries or the layout, as an observer would report:
  // the change paints first, the art and chips of entries that came near follow.
  const frame = useRef<number | null>(null);
  const schedule = useRef(() => {
    frame.current ??= requestAnimationFrame(() => {
      frame.current = null;
      measure();
    });
  }).current;

  useEffect(() => {
    current.current = { ids, childAt };
    schedule();
  }, [ids, childAt, layout, schedule]);

  useEffect(() => {
    // Scroll events do not bubble; captured on the document they come from whichever box scrolls the list.
    document.addEventListener('scroll', schedule, { capture: true, passive: true });
    window.addEventListener('resize', schedule);
    return () => {
      document.removeEventListener('scroll', schedule, { capture: true });
      window.removeEventListener('resize', schedule);
      if (frame.current !== null) cancelAnimationFrame(frame.current);
      frame.current = null;
    };
  }, [schedule]);

  return seen;
}
