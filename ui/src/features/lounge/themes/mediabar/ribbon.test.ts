import { describe, expect, it } from 'vitest';
import {
  backingSize,
  edgeXs,
  MAX_SEGMENTS,
  ribbonBand,
  RIBBONS,
  ribbonOutline,
  ribbonY,
  skyBackground,
} from './ribbon';

describe('ribbon background', () => {
  it('follows the wave formula at T = 0', () => {
    const [w, h] = [1000, 600];
    for (const [i, x] of [
      [0, 0],
      [1, 333],
      [2, 1000],
    ] as const) {
      const r = RIBBONS[i]!;
      const expected =
        0.62 * h +
        Math.sin((x / w) * Math.PI * r.freq + r.phase) * h * r.amp +
        Math.sin((x / w) * Math.PI * r.freq * 0.5 + r.phase) * h * r.amp * 0.6;
      expect(ribbonY(r, x, 0, w, h, 0)).toBeCloseTo(expected, 9);
    }
    // Ribbon 1 at x = 0, T = 0 has phase 0: both sines vanish.
    expect(ribbonY(RIBBONS[0]!, 0, 0, w, h, 0)).toBe(372);
  });

  it('moves with time in opposite senses for the two sines', () => {
    const r = RIBBONS[0]!;
    expect(ribbonY(r, 0, 0, 1000, 600, 2)).toBeCloseTo(
      372 + Math.sin(2 * 0.18 * 2) * 600 * 0.06 + Math.sin(-2 * 0.18) * 600 * 0.06 * 0.6,
      9,
    );
  });

  it('outlines the top edge out and the lower edge back in steps of 8 px', () => {
    const r = RIBBONS[1]!;
    const outline = ribbonOutline(r, 40, 100, 0);
    expect(outline.map(([x]) => x)).toEqual([0, 8, 16, 24, 32, 40, 40, 32, 24, 16, 8, 0]);
    expect(outline[6]![1] - outline[5]![1]).toBeCloseTo(0.9 * 100 * r.amp, 9);
  });

  it('draws no more than MAX_SEGMENTS segments along a wide edge, and still reaches both ends', () => {
    const wide = edgeXs(3840);
    expect(wide).toHaveLength(MAX_SEGMENTS + 1);
    expect([wide[0], wide.at(-1)]).toEqual([0, 3840]);
    expect(edgeXs(1925).at(-1)).toBe(1925);
  });

  it('keeps every ribbon point of any frame inside the band that a frame clears', () => {
    const [w, h] = [1920, 1080];
    const band = ribbonBand(h);
    for (const t of [0, 1.3, 7.9, 42, 600]) {
      for (const r of RIBBONS) {
        for (const [, y] of ribbonOutline(r, w, h, t)) {
          expect(y).toBeGreaterThan(band.top + 1);
          expect(y).toBeLessThan(band.bottom - 1);
        }
      }
    }
    expect(band.bottom - band.top).toBeLessThan(0.3 * h);
  });

  it('lays the sky along the diagonal from the top-left corner', () => {
    const colours = { top: '#111', bottom: '#222', accent: '#fff' };
    expect(skyBackground(500, 500, colours)).toBe('linear-gradient(135.000deg, #111, #222)');
    expect(skyBackground(1920, 0, colours)).toBe('linear-gradient(90.000deg, #111, #222)');
  });

  it('sizes the backing store in device pixels', () => {
    expect(backingSize(1920, 1080, 2)).toEqual({ width: 3840, height: 2160 });
    expect(backingSize(100.4, 50, 1.5)).toEqual({ width: 151, height: 75 });
  });
});
