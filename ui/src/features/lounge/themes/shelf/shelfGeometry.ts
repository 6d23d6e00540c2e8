/** The game shelf's geometry, columns, scrolling and focus moves, from the scene size and the game count. */
import type { LoungeAction } from '../../../../input/actions';

export interface ShelfGeometry {
  shelfHeight: number;
  rail: number;
  caseHeight: number;
  caseWidth: number;
  column: number;
  leftMargin: number;
  visible: number;
  columns: number;
  railTop: (shelf: number) => number;
  caseBase: (shelf: number) => number;
  lipTop: (shelf: number) => number;
  lipHeight: number;
}

export const SHELVES = 2;

export function shelfGeometry(width: number, height: number, games: number): ShelfGeometry {
  const s = height / 2.2;
  const rail = 0.09 * s;
  const caseHeight = 0.78 * s;
  const caseWidth = (2 * caseHeight) / 3;
  const column = 1.14 * caseWidth;
  const leftMargin = 0.45 * caseWidth;
  const visible = Math.max(1, Math.floor((width - leftMargin) / column));
  const columns = Math.max(1, visible, Math.ceil(games / 2));
  const railTop = (k: number) => 0.2 * s + (k + 1) * s - rail;
  return {
    shelfHeight: s,
    rail,
    caseHeight,
    caseWidth,
    column,
    leftMargin,
    visible,
    columns,
    railTop,
    caseBase: (k) => railTop(k) - 0.014 * s,
    lipTop: (k) => railTop(k) - 0.35 * rail,
    lipHeight: 1.35 * rail,
  };
}

export function placeOf(index: number, columns: number): { shelf: number; column: number } {
  return { shelf: Math.floor(index / columns), column: index % columns };
}

export function clampFirst(first: number, columns: number, visible: number): number {
  return Math.max(0, Math.min(Math.max(0, columns - visible), first));
}

/** The first visible column once the focus is in column c. */
export function followColumn(first: number, c: number, columns: number, visible: number): number {
  let next = first;
  if (c < first) next = c;
  else if (c >= first + visible) next = c - visible + 1;
  return clampFirst(next, columns, visible);
}

/** The columns drawn: three either side of the visible run, end excluded. */
export function drawnColumns(first: number, visible: number): { from: number; to: number } {
  return { from: first - 3, to: first + visible + 3 };
}

export const WHEEL_STEP = 100;

/** Adds a wheel delta; every full 100 moves the first column by one and the remainder stays. */
export function wheelStep(accumulator: number, delta: number): { columns: number; accumulator: number } {
  const total = accumulator + delta;
  const columns = Math.trunc(total / WHEEL_STEP);
  return { columns, accumulator: total - columns * WHEEL_STEP };
}

export function wheelDelta(dx: number, dy: number): number {
  return Math.abs(dx) > Math.abs(dy) ? dx : dy;
}

export function shelfMove(action: LoungeAction, i: number, count: number, columns: number): number {
  const last = count - 1;
  const column = i % columns;
  switch (action) {
    case 'left':
      return column > 0 ? i - 1 : i;
    case 'right':
      return column < columns - 1 && i < last ? i + 1 : i;
    case 'up':
      return Math.floor(i / columns) >= 1 ? i - columns : i;
    case 'down':
      if (i + columns <= last) return i + columns;
      // From the bottom shelf this too lands on the last game, when the bottom shelf holds any.
      return columns <= last ? last : i;
    default:
      return i;
  }
}
