import { describe, expect, it } from 'vitest';
import { clampSpan, firstReaching, slotsInView, slotsOf, spanAround, type Span } from './windowing';

describe('slots to mount', () => {
  it.each([
    // start, extent, pitch, count, overscan → span
    ['the first screen of 625 rows', 0, 1080, 400, 625, 1, { from: 0, to: 4 }],
    ['a view between rows', 1000, 1080, 400, 625, 2, { from: 0, to: 8 }],
    ['the last rows, clamped to the count', 249_800, 1080, 400, 625, 2, { from: 622, to: 625 }],
    ['a scroll position past the end', 1e9, 1080, 400, 625, 2, { from: 625, to: 625 }],
    ['no pitch yet', 0, 1080, 0, 625, 2, { from: 0, to: 0 }],
  ])('%s', (_name, start, extent, pitch, count, overscan, span) => {
    expect(slotsInView(start, extent, pitch, count, overscan)).toEqual(span);
  });

  it('keeps the focused slot and its neighbours, within the list', () => {
    expect(spanAround(0, 1, 5000)).toEqual({ from: 0, to: 2 });
    expect(spanAround(4999, 1, 5000)).toEqual({ from: 4998, to: 5000 });
    expect(spanAround(3, 0, 0)).toEqual({ from: 0, to: 0 });
    expect(clampSpan(-4, 9, 5)).toEqual({ from: 0, to: 5 });
  });

  it('joins overlapping and far-apart spans into ascending slots, each once', () => {
    const spans: Span[] = [
      { from: 40, to: 42 },
      { from: 0, to: 3 },
      { from: 2, to: 5 },
      { from: 7, to: 7 },
    ];
    expect(slotsOf(spans)).toEqual([0, 1, 2, 3, 4, 40, 41]);
  });

  it('finds the first item that reaches a bound by halving', () => {
    const xs = [0, 10, 20, 30, 40];
    expect(firstReaching(0, xs.length, (i) => xs[i]! >= 25)).toBe(3);
    expect(firstReaching(0, xs.length, (i) => xs[i]! >= 0)).toBe(0);
    expect(firstReaching(0, xs.length, (i) => xs[i]! > 40)).toBe(5);
    expect(firstReaching(2, 2, () => true)).toBe(2);
  });
});
