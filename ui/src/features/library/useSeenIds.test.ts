import { describe, expect, it } from 'vitest';
import { nearRange, type Box } from './useSeenIds';

const rows = (count: number, height: number, offset = 0): Box[] =>
  Array.from({ length: count }, (_, i) => ({ top: i * height - offset, bottom: (i + 1) * height - offset }));
/** Tiles three to a grid row: the tiles of one row share their box's top and bottom. */
const grid = (count: number, height: number): Box[] =>
  Array.from({ length: count }, (_, i) => ({
    top: Math.floor(i / 3) * height,
    bottom: Math.floor(i / 3 + 1) * height,
  }));
const zeros = (count: number): Box[] => Array.from({ length: count }, () => ({ top: 0, bottom: 0 }));

describe('nearRange', () => {
  it.each<[string, Box[], number, number, [number, number]]>([
    ['the first rows of a list', rows(100, 100), -400, 1168, [0, 12]],
    ['a scrolled list, both edges inside a row', rows(100, 100, 2050), -400, 1168, [16, 33]],
    ['a box touching an edge counts', rows(100, 100, 2000), -400, 1100, [15, 32]],
    ['a grid keeps whole rows of tiles', grid(30, 300), 200, 700, [0, 9]],
    ['a grid scrolled by two rows of tiles', grid(30, 300), 650, 1500, [6, 18]],
    ['everything above the viewport', rows(10, 100, 5000), -400, 1168, [10, 10]],
    ['everything below the viewport', rows(10, 100, -5000), -400, 1168, [0, 0]],
    ['no layout (every box empty at the origin)', zeros(7), -400, 1168, [0, 7]],
    ['no entries', [], -400, 1168, [0, 0]],
  ])('%s', (_name, boxes, low, high, expected) => {
    expect(nearRange(boxes.length, (i) => boxes[i]!, low, high)).toEqual(expected);
  });

  it('reads only a logarithmic number of boxes before the near ones', () => {
    const boxes = rows(5000, 100, 400_000);
    const read = new Set<number>();
    const [start, end] = nearRange(boxes.length, (i) => (read.add(i), boxes[i]!), -400, 1168);
    expect([start, end]).toEqual([3995, 4012]);
    expect(read.size).toBeLessThan(end - start + 2 * Math.ceil(Math.log2(5000)));
  });
});
