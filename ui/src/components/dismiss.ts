/** What closes a floating layer: a press outside it, and for layers pinned to the window, a resize or scroll. */
import { useEffect, useRef, type KeyboardEvent as ReactKeyboardEvent, type RefObject } from 'react';

/** Calls `onPress` on a mouse press outside every element of `inside`, while `open`. */
export function useOutsidePress(
  open: boolean,
  inside: ReadonlyArray<RefObject<HTMLElement | null>>,
  onPress: () => void,
) {
  const latest = useRef({ inside, onPress });
  latest.current = { inside, onPress };
  useEffect(() => {
    if (!open) return;
    const onDown = (event: MouseEvent) => {
      const target = event.target as Node | null;
      const within = latest.current.inside.some(
        (ref) => ref.current !== null && target !== null && ref.current.contains(target),
      );
      if (!within) latest.current.onPress();
    };
    document.addEventListener('mousedown', onDown);
    return () => document.removeEventListener('mousedown', onDown);
  }, [open]);
}

/** Calls `onChange` on a window resize or a scroll anywhere, while `open`. */
export function useViewportChange(open: boolean, onChange: () => void) {
  const latest = useRef(onChange);
  latest.current = onChange;
  useEffect(() => {
    if (!open) return;
    const fire = () => latest.current();
    window.addEventListener('resize', fire);
    // Scroll events do not bubble; the capture phase sees the scroll of any inner area.
    window.addEventListener('scroll', fire, true);
    return () => {
      window.removeEventListener('resize', fire);
      window.removeEventListener('scroll', fire, true);
    };
  }, [open]);
}

/**
 * Handles Escape for the innermost open layer: the event stops here, so outer layers and the page's
 * document-level listeners never see it. Other keys pass on untouched.
 */
export function takeEscape(event: ReactKeyboardEvent, close: () => void) {
  if (event.key !== 'Escape') return;
  event.stopPropagation();
  event.preventDefault();
  close();
}
