/**
 * The focus and keys that the grid, the game shelf and the bookshelf share: a pivot (tab, aisle, bookcase)
 * with a focus in its games, moved by index, kept by key and game while the pivots are recomputed, and the
 * open details followed. Each theme brings only its own moves and how its view follows the focus.
 */
import { useEffect, useState } from 'react';
import type { SortOption } from '../../../data/library/games';
import type { GameEntry } from '../../../data/library/types';
import { DIRECTIONS, useActionHandler, type LoungeAction } from '../../../input/actions';
import { playSound } from '../../../sound/playback';
import type { Pivot } from '../pivots';
import type { ThemeProps } from './contract';
import { useFocusReport, wrapIndex } from './common';
import { followSelection } from './followSelection';
import { FIRST, LANDING_LIST, listKeyIn, placeAt, settle, type Place } from './place';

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
  /** The focus goes to the first game of the list as it stands after this update (a new sort). */
  focusFirst: () => void;
  /** Shows another pivot, focused on its first game or on `focusAt`. */
  showPivot: (index: number, slide: Slide, focusAt?: number) => void;
}

/**
 * The shown pivot by key and the focused game by id, so that both stay put while the pivots are recomputed,
 * and the sort they were taken under.
 */
interface Shown {
  key: string;
  game: Place<number>;
  sort: SortOption;
}

const appIdOf = (game: GameEntry) => game.app_id;

/**
 * What `shown` shows in `pivots` now. A pivot that went away gives way to the landing list, at the same game;
 * a new sort starts at the first game of the lists it sorted.
 */
function settleShown(pivots: readonly Pivot[], shown: Shown, sort: SortOption): { shown: Shown; pivotIndex: number } {
  const keys = pivots.map((p) => p.key);
  const key = listKeyIn(keys, shown.key) ?? shown.key;
  const pivotIndex = Math.max(0, keys.indexOf(key));
  const from = sort === shown.sort ? shown.game : FIRST;
  const game = settle(pivots[pivotIndex]?.games ?? NO_GAMES, from, appIdOf);
  const same = game === shown.game && key === shown.key && sort === shown.sort;
  return { shown: same ? shown : { key, game, sort }, pivotIndex };
}

/** The pivot and focus state; reports the focused game whenever it changes. */
export function usePivotFocus({
  pivots,
  sort,
  onFocusGame,
}: Pick<ThemeProps, 'pivots' | 'sort' | 'onFocusGame'>): PivotFocus {
  const [stored, setStored] = useState<Shown>(() => ({ key: pivots[0]?.key ?? LANDING_LIST, game: FIRST, sort }));
  const [slide, setSlide] = useState<Slide>('from-right');
  const { shown, pivotIndex } = settleShown(pivots, stored, sort);
  // Keeps what the user sees now: a game that left its list hands the focus to the one that took its place,
  // and a list that came back does not take the view back.
  if (shown !== stored) setStored(shown);
  const pivot = pivots[pivotIndex];
  const games = pivot?.games ?? NO_GAMES;
  const at = shown.game.index;
  const focused = games[at] ?? null;
  useFocusReport(focused, onFocusGame);
  const setFocus = (index: number) => setStored({ ...shown, game: placeAt(games, index, appIdOf) });
  const focusFirst = () => setStored({ ...shown, game: FIRST });
  const showPivot = (index: number, from: Slide, focusAt = 0) => {
    const next = pivots[index];
    if (!next) return;
    setStored({ ...shown, key: next.key, game: placeAt(next.games, focusAt, appIdOf) });
    setSlide(from);
  };
  return { pivotIndex, pivot, games, at, focused, slide, setFocus, focusFirst, showPivot };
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
  /** Brings the view to the focus at `index` without moving it, for a theme that keeps its own scroll. */
  reveal?: (index: number) => void;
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
    // The focus goes with the new pivot: an index into the shown one would name another game there.
    if (target.pivot !== focus.pivotIndex) focus.showPivot(target.pivot, 'from-right', target.focus);
    else keys.focusTo(target.focus, true);
    // Only a change of the open game moves the theme, not a new pivot list.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [props.selectedAppId]);

  // A recomputed list can put the focused game elsewhere in the scene: the view goes with it.
  useEffect(() => {
    keys.reveal?.(at);
    // Only a new list moves the view here; the user's own moves bring it along through `focusTo`.
    // eslint-disable-next-line react-hooks/exhaustive-deps -- see the line above
  }, [games]);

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
        focus.focusFirst();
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
