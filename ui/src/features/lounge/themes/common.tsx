/** Pieces every theme shares: the focus report, the first guess at a scene's size, reduced motion and the tab glyphs. */
import { useCallback, useEffect, useRef } from 'react';
import type { Size } from '../../../components/useMeasuredSize';
import type { GameEntry } from '../../../data/library/types';
import { Glyph, type LogicalButton } from '../../../input/glyphs';
import { useStore } from '../../../data/state/store';
import { loungeStore } from '../../../data/state/lounge';
import './themes.css';

/** Calls `onFocusGame` whenever the focused game (by app id) changes. */
export function useFocusReport(game: GameEntry | null, onFocusGame: (game: GameEntry | null) => void): void {
  const latest = useRef(onFocusGame);
  latest.current = onFocusGame;
  const id = game?.app_id ?? null;
  const current = useRef(game);
  current.current = game;
  useEffect(() => {
    latest.current(current.current);
  }, [id]);
}

/**
 * A first guess at a scene that fills the Lounge layer, which covers the window: the first render of a theme
 * then has the size the measurement finds, and is not laid out a second time with every item moved.
 */
export function windowSize(): Size {
  return window.innerWidth > 0 && window.innerHeight > 0
    ? { width: window.innerWidth, height: window.innerHeight }
    : { width: 1600, height: 720 };
}

export function prefersReducedMotion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}

export function PadGlyph({ button }: { button: LogicalButton }) {
  const family = useStore(loungeStore, (s) => s.padFamily);
  return <Glyph family={family} button={button} />;
}

export function scrollNearest(element: Element | null | undefined): void {
  if (element && 'scrollIntoView' in element)
    element.scrollIntoView({ block: 'nearest', inline: 'nearest', behavior: 'smooth' });
}

export function wrapIndex(index: number, by: number, count: number): number {
  return count === 0 ? 0 : (index + by + count) % count;
}

/** A function that keeps its identity across renders and always runs the latest render's body (for memoised rows). */
export function useStableCallback<A extends unknown[]>(body: (...args: A) => void): (...args: A) => void {
  const latest = useRef(body);
  latest.current = body;
  return useCallback((...args: A) => latest.current(...args), []);
}
