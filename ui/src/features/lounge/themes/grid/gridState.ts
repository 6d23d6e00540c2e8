/** The grid theme's pure rules: column count and focus movement. */
import type { LoungeAction } from '../../../../input/actions';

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
