/** The grid theme's pure rules: column count, focus movement and following the open details. */
import type { LoungeAction } from '../../../../input/actions';
import type { Pivot } from '../../pivots';

export const TILE_TARGET_PX = 240;
export const INITIAL_COLUMNS = 6;

export function gridColumns(areaWidth: number): number {
  return Math.max(3, Math.round(areaWidth / TILE_TARGET_PX));
}

/** The focus after a direction, for `count` tiles in `columns` columns. */
export function gridMove(action: LoungeAction, index: number, count: number, columns: number): number {
  const last = count - 1;
  if (count === 0) return 0;
  switch (action) {
    case 'left':
      return Math.max(0, index - 1);
    case 'right':
      return Math.min(last, index + 1);
    case 'up':
      return index - columns >= 0 ? index - columns : index;
    case 'down':
      // A shorter row below (or none, on the last row) lands on the last tile.
      return Math.min(last, index + columns);
    default:
      return index;
  }
}

/** Where the grid goes when the details open on `appId`: the current pivot, else "All games", else nowhere. */
export function followSelection(
  pivots: readonly Pivot[],
  pivotIndex: number,
  appId: number,
): { pivot: number; focus: number } | null {
  const here = pivots[pivotIndex]?.games.findIndex((g) => g.app_id === appId) ?? -1;
  if (here >= 0) return { pivot: pivotIndex, focus: here };
  const all = pivots.findIndex((p) => p.key === 'all');
  const there = all < 0 ? -1 : pivots[all]!.games.findIndex((g) => g.app_id === appId);
  return there >= 0 ? { pivot: all, focus: there } : null;
}
