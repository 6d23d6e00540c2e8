/**
 * A long row of cards in a box that scrolls sideways, with only the cards near the view in the document.
 * Spacers before and after the mounted cards keep the row's full width, so the cards stay in the normal
 * flow and the row keeps its natural height. A Tab to the last mounted card scrolls it into view, which
 * mounts the next ones, so the keyboard still reaches every card.
 *
 * A new list of cards keeps the user's place by key: the view scrolls so that the card it was showing (the
 * focused one first) stays where it was, and a card that the change took the focus from gets it back; when
 * the card left, the card now at its place (the last one when the row ends before it) takes the focus. A
 * new `order` (the user's own choice of what the row shows) starts at the row's start. Each card's element
 * carries `data-card-key`, its key as text.
 */
import { useVirtualizer } from '@tanstack/react-virtual';
import { useCallback, useLayoutEffect, useRef } from 'react';
import { observeLaidOutRect } from './laidOutRect';
import { useKeptView } from './useKeptView';
import { watchFocus } from './watchFocus';

const OVERSCAN_CARDS = 3;

function cardOf(box: HTMLElement, key: string): HTMLElement | undefined {
  return Array.from(box.querySelectorAll<HTMLElement>('[data-card-key]')).find((node) => node.dataset.cardKey === key);
}

export function useWindowedRow<T>(
  items: readonly T[],
  keyOf: (item: T) => string | number,
  cardWidth: number,
  gap: number,
  order = '',
) {
  const scroller = useRef<HTMLDivElement>(null);
  const focusInside = useRef(false);
  const focusedKey = useRef<string | null>(null);
  const pendingFocus = useRef<string | null>(null);
  const lastItems = useRef(items);
  const virtualizer = useVirtualizer({
    horizontal: true,
    count: items.length,
    getScrollElement: () => scroller.current,
    estimateSize: () => cardWidth,
    gap,
    overscan: OVERSCAN_CARDS,
    observeElementRect: observeLaidOutRect,
  });

  useLayoutEffect(() => {
    const box = scroller.current;
    if (!box) return;
    const onIn = (event: FocusEvent) => {
      focusedKey.current = (event.target as Element).closest<HTMLElement>('[data-card-key]')?.dataset.cardKey ?? null;
    };
    box.addEventListener('focusin', onIn);
    const stopFocusWatch = watchFocus(box, focusInside);
    return () => {
      box.removeEventListener('focusin', onIn);
      stopFocusWatch();
    };
  }, []);

  const indexOfKey = useCallback(
    (key: string) => {
      const index = items.findIndex((item) => String(keyOf(item)) === key);
      return index < 0 ? undefined : index;
    },
    [items, keyOf],
  );

  // A focused card that the new list moved or unmounted takes the focus back once it is mounted again; one
  // that left hands it to the card now at its place.
  useLayoutEffect(() => {
    const before = lastItems.current;
    lastItems.current = items;
    const box = scroller.current;
    const key = focusedKey.current;
    if (box && key !== null && focusInside.current && !box.contains(document.activeElement)) {
      const at = Math.min(
        before.findIndex((item) => String(keyOf(item)) === key),
        items.length - 1,
      );
      const heir = items[at];
      pendingFocus.current = indexOfKey(key) !== undefined ? key : heir === undefined ? null : String(keyOf(heir));
    }
    // Only a new list takes the focus away; the other inputs are read as they are now.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [items]);
  useKeptView({
    items,
    keyOf,
    order,
    columns: 1,
    virtualizer,
    scrollBox: scroller.current,
    horizontal: true,
    preferredKey: () => (focusInside.current ? focusedKey.current : null),
    indexOfKey,
  });
  useLayoutEffect(() => {
    const box = scroller.current;
    const key = pendingFocus.current;
    if (!box || key === null) return;
    const card = cardOf(box, key);
    if (!card) return;
    pendingFocus.current = null;
    card.querySelector<HTMLElement>('button, [tabindex]')?.focus({ preventScroll: true });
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
