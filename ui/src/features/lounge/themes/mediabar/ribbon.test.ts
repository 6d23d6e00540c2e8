import { describe, expect, it } from 'vitest';
import { backingSize, RIBBONS, ribbonOutline, ribbonY } from './ribbon';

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

  it('sizes the backing store in device pixels', () => {
    expect(backingSize(1920, 1080, 2)).toEqual({ width: 3840, height: 2160 });
    expect(backingSize(100.4, 50, 1.5)).toEqual({ width: 151, height: 75 });
  });
});
