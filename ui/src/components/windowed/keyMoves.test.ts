import { describe, expect, it } from 'vitest';
import { columnsFor, movedIndex } from './keyMoves';

describe('keyboard moves by index', () => {
  // [key, from, count, columns, pageRows, expected]
  const cases: Array<[string, number, number, number, number, number | null]> = [
    ['ArrowDown', 0, 5000, 1, 10, 1],
    ['ArrowDown', 4999, 5000, 1, 10, null],
    ['ArrowUp', 0, 5000, 1, 10, null],
    ['ArrowRight', 3, 5000, 1, 10, null],
    ['End', 0, 5000, 1, 10, 4999],
    ['Home', 4999, 5000, 1, 10, 0],
    ['Home', 0, 5000, 1, 10, null],
    ['PageDown', 4995, 5000, 1, 10, 4999],
    ['PageUp', 4, 5000, 1, 10, 0],
    // A grid of 6 columns: up and down by a row, none past the edges; a page is whole rows.
    ['ArrowDown', 2, 20, 6, 3, 8],
    ['ArrowDown', 15, 20, 6, 3, null],
    ['ArrowUp', 8, 20, 6, 3, 2],
    ['ArrowRight', 19, 20, 6, 3, null],
    ['ArrowLeft', 6, 20, 6, 3, 5],
    ['PageDown', 1, 100, 6, 3, 19],
    // A window shorter than a row still pages by one row.
    ['PageDown', 1, 100, 6, 0, 7],
    ['Enter', 1, 100, 6, 3, null],
    ['End', 0, 0, 1, 3, null],
  ];
  it.each(cases)('%s from %i of %i (%i columns, %i rows a page) → %s', (key, from, count, columns, rows, want) => {
    expect(movedIndex(key, from, count, columns, rows)).toBe(want);
  });

  it('fits as many columns of the least width as the gaps allow, never none', () => {
    expect(columnsFor(1000, 140, 16)).toBe(6);
    expect(columnsFor(140 * 7 + 16 * 6, 140, 16)).toBe(7);
    expect(columnsFor(100, 140, 16)).toBe(1);
  });
});
