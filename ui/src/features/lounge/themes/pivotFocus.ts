/**
 * The focus and keys that the grid, the game shelf and the bookshelf share: a pivot (tab, aisle, bookcase)
 * with a focus index in its games, moved by index, and the open details followed. Each theme brings only its
 * own moves and how its view follows the focus.
 */
import { useEffect, useState } from 'react';
import type { GameEntry } from '../../../data/library/types';
import { DIRECTIONS, useActionHandler, type LoungeAction } from '../../../input/actions';
import { playSound } from '../../../sound/playback';
import type { Pivot } from '../pivots';
import type { ThemeProps } from './contract';
import { useFocusReport, wrapIndex } from './common';
import { followSelection } from './followSelection';

export type Direction = 'left' | 'right' | 'up' | 'down';
export type Slide = 'from-right' | 'from-left';

const NO_GAMES: GameEntry[] = [];

export interface PivotFocus {
  pivotIndex: number;
  pivot: Pivot | undefined;
  games: GameEntry[];
  /** The focus clamped to the games. */
  at: number;
  focused: GameEntry | null;
  /** The side the current pivot slid in from. */
  slide: Slide;
  setFocus: (index: number) => void;
  /** Shows another pivot, focused on its first game. */
  showPivot: (index: number, slide: Slide) => void;
}

/** The pivot and focus state; reports the focused game whenever it changes. */
export function usePivotFocus(pivots: readonly Pivot[], onFocusGame: ThemeProps['onFocusGame']): PivotFocus {
  const [pivotIndex, setPivotIndex] = useState(0);
  const [focus, setFocus] = useState(0);
  const [slide, setSlide] = useState<Slide>('from-right');
  const pivot = pivots[Math.min(pivotIndex, pivots.length - 1)];
  const games = pivot?.games ?? NO_GAMES;
  const at = Math.max(0, Math.min(games.length - 1, focus));
  const focused = games[at] ?? null;
  useFocusReport(focused, onFocusGame);
  const showPivot = (index: number, from: Slide) => {
    setPivotIndex(index);
    setSlide(from);
    setFocus(0);
  };
  return { pivotIndex, pivot, games, at, focused, slide, setFocus, showPivot };
}

/** The two actions every theme answers alike; true when `action` was one of them. */
export function runMenuOrSort(action: LoungeAction, props: Pick<ThemeProps, 'onOpenMenu' | 'onCycleSort'>): boolean {
  if (action === 'menu') {
    playSound('open');
    props.onOpenMenu();
    return true;
  }
  if (action === 'sort') {
    playSound('switch');
    props.onCycleSort();
    return true;
  }
  return false;
}

export interface ThemeKeys {
  /** The focus after a direction from `at`. */
  move: (direction: Direction, at: number) => number;
  /** Puts the focus on `index`; `follow` brings the view to it (keys do, hovering does not). */
  focusTo: (index: number, follow: boolean) => void;
  /** The view returns to its start: a new pivot or a new sort. */
  onReset?: () => void;
  /** Where the open animation starts: the focused item's rectangle. */
  openFrom?: () => DOMRect | undefined;
  /** Whether a selected game outside this pivot moves the theme to "All games". */
  followIntoAll?: boolean;
}

/** The theme's action handler and its following of `selectedAppId`. */
export function useThemeKeys(props: ThemeProps, focus: PivotFocus, keys: ThemeKeys): void {
  const { at, games, focused } = focus;

  useEffect(() => {
    const appId = props.selectedAppId;
    if (appId === null) return;
    const target = keys.followIntoAll
      ? followSelection(props.pivots, focus.pivotIndex, appId)
      : { pivot: focus.pivotIndex, focus: games.findIndex((g) => g.app_id === appId) };
    if (!target || target.focus < 0) return;
    if (keys.followIntoAll && target.pivot !== focus.pivotIndex) focus.showPivot(target.pivot, 'from-right');
    keys.focusTo(target.focus, true);
    // Only a change of the open game moves the theme, not a new pivot list.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [props.selectedAppId]);

  useActionHandler((action) => {
    if (DIRECTIONS.has(action) || action === 'back') {
      const next = action === 'back' ? 0 : keys.move(action as Direction, at);
      if (next !== at && games.length > 0) {
        playSound('move');
        keys.focusTo(next, true);
      }
      return;
    }
    if (runMenuOrSort(action, props)) {
      if (action === 'sort') {
        focus.setFocus(0);
        keys.onReset?.();
      }
      return;
    }
    if (action === 'prevTab' || action === 'nextTab') {
      playSound('switch');
      const back = action === 'prevTab';
      focus.showPivot(
        wrapIndex(focus.pivotIndex, back ? -1 : 1, props.pivots.length),
        back ? 'from-left' : 'from-right',
      );
      keys.onReset?.();
    } else if (action === 'confirm' && focused) {
      playSound('open');
      if (keys.openFrom) props.onOpenGame(focused, games, keys.openFrom());
      else props.onOpenGame(focused, games);
    }
  }, props.inputEnabled);
}
