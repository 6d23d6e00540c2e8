/**
 * The pointer over the Lounge: hidden until the mouse moves, shown for 2.5 s after the last move, hidden at
 * once by any action. It toggles a class on the layer, so mouse moves re-render nothing.
 */
import { useEffect, type RefObject } from 'react';
import { listenActions } from '../../input/actions';

export const POINTER_SHOWN_MS = 2500;
export const POINTER_SHOWN_CLASS = 'pointer-shown';

export function usePointerVisibility(layer: RefObject<HTMLElement | null>): void {
  useEffect(() => {
    const element = layer.current;
    if (!element) return;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const hide = () => {
      clearTimeout(timer);
      element.classList.remove(POINTER_SHOWN_CLASS);
    };
    const onMove = () => {
      clearTimeout(timer);
      element.classList.add(POINTER_SHOWN_CLASS);
      timer = setTimeout(hide, POINTER_SHOWN_MS);
    };
    element.addEventListener('mousemove', onMove);
    const stopListening = listenActions(hide);
    return () => {
      hide();
      element.removeEventListener('mousemove', onMove);
      stopListening();
    };
  }, [layer]);
}
