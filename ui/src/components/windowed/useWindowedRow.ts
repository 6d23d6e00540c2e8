/**
 * A long row of cards in a box that scrolls sideways, with only the cards near the view in the document.
 * Spacers before and after the mounted cards keep the row's full width, so the cards stay in the normal
 * flow and the row keeps its natural height. A Tab to the last mounted card scrolls it into view, which
 * mounts the next ones, so the keyboard still reaches every card.
 */
import { useVirtualizer } from '@tanstack/react-virtual';
import { useRef } from 'react';
import { observeLaidOutRect } from './laidOutRect';

const OVERSCAN_CARDS = 3;

export function useWindowedRow<T>(items: readonly T[], cardWidth: number, gap: number) {
  const scroller = useRef<HTMLDivElement>(null);
  const virtualizer = useVirtualizer({
    horizontal: true,
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => cardWidth,
    gap,
    overscan: OVERSCAN_CARDS,
    observeElementRect: observeLaidOutRect,
  });
  const shown = virtualizer.getVirtualItems();
  const first = shown[0];
  const last = shown[shown.length - 1];
  // The flex gap stands between the spacers and the cards too; the spacers give it back.
  const before = first ? Math.max(0, first.start - gap) : 0;
  const after = last ? Math.max(0, virtualizer.getTotalSize() - last.end - gap) : 0;
  return {
    scroller,
    cards: shown.map((card) => ({ item: items[card.index]!, index: card.index })),
    before,
    after,
  };
}
