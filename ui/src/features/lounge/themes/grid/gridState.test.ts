import { describe, expect, it } from 'vitest';
import type { Pivot } from '../../pivots';
import { wrapIndex } from '../common';
import { followSelection } from '../followSelection';
import { gridColumns, gridMove } from './gridState';
import { gameEntry } from '../../../../testing/builders';

const game = (app_id: number) => gameEntry(app_id, { name: `G${app_id}` });

describe('grid focus and columns', () => {
  it.each([
    // 7 games in 6 columns: the shorter row below still takes "down" to the last game.
    ['down', 2, 6],
    ['up', 6, 0],
    ['up', 3, 3],
    ['down', 6, 6],
    ['left', 0, 0],
    ['right', 6, 6],
    ['right', 5, 6],
  ] as const)('%s from %i goes to %i with 7 games in 6 columns', (action, from, to) => {
    expect(gridMove(action, from, 7, 6)).toBe(to);
  });

  it('takes max(3, round(width / 240)) columns', () => {
    expect([100, 839, 840, 1440, 1900].map(gridColumns)).toEqual([3, 3, 4, 6, 8]);
  });

  it('wraps pivots both ways', () => {
    expect(wrapIndex(3, 1, 4)).toBe(0);
    expect(wrapIndex(0, -1, 4)).toBe(3);
  });

  it('follows the open game into "All games" and stays put for an unknown one', () => {
    const pivots: Pivot[] = [
      { key: 'installed', label: 'Installed', games: [game(1), game(2)] },
      { key: 'all', label: 'All games', games: [game(1), game(2), game(3)] },
    ];
    expect(followSelection(pivots, 0, 2)).toEqual({ pivot: 0, focus: 1 });
    expect(followSelection(pivots, 0, 3)).toEqual({ pivot: 1, focus: 2 });
    expect(followSelection(pivots, 0, 99)).toBeNull();
  });
});
