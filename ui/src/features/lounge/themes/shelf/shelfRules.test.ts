import { describe, expect, it } from 'vitest';
import { glowColour } from './glowColour';
import { clampFirst, drawnColumns, followColumn, placeOf, shelfGeometry, shelfMove, wheelStep } from './shelfGeometry';
import { baseSpeed, spinStep, type Spin } from './spin';
import { highlightOf, staffPicks } from './stickers';
import { gameEntry } from '../../../../testing/builders';

const game = (app_id: number, playtime_minutes: number) => gameEntry(app_id, { name: `G${app_id}`, playtime_minutes });

/** A scene width with room for exactly `v` columns at height 720. */
function widthFor(v: number): number {
  const g = shelfGeometry(1600, 720, 0);
  return g.leftMargin + v * g.column + 1;
}

describe('shelf geometry and focus', () => {
  it('puts 5 games on 4 columns: four on top, one below', () => {
    const g = shelfGeometry(widthFor(4), 720, 5);
    expect([g.visible, g.columns]).toEqual([4, 4]);
    expect([0, 3, 4].map((i) => placeOf(i, g.columns))).toEqual([
      { shelf: 0, column: 0 },
      { shelf: 0, column: 3 },
      { shelf: 1, column: 0 },
    ]);
    expect(shelfMove('down', 1, 5, 4)).toBe(4);
    expect(shelfMove('up', 4, 5, 4)).toBe(0);
    expect(shelfMove('up', 2, 5, 4)).toBe(2);
    expect(shelfMove('down', 4, 5, 4)).toBe(4);
    expect(shelfMove('left', 4, 5, 4)).toBe(4);
    expect(shelfMove('right', 3, 5, 4)).toBe(3);
    expect(shelfMove('right', 4, 5, 4)).toBe(4);
  });

  it('keeps "down" with an empty bottom shelf in place', () => {
    expect(shelfMove('down', 1, 3, 4)).toBe(1);
  });

  it('scrolls 30 games one column at a time once the focus passes column 3', () => {
    const g = shelfGeometry(widthFor(4), 720, 30);
    expect(g.columns).toBe(15);
    let first = 0;
    const firsts: number[] = [];
    for (let i = 0; i < 14; i++) {
      const next = shelfMove('right', i, 30, g.columns);
      first = followColumn(first, placeOf(next, g.columns).column, g.columns, g.visible);
      firsts.push(first);
    }
    expect(firsts).toEqual([0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11]);
    expect(followColumn(11, 2, g.columns, g.visible)).toBe(2);
    expect(clampFirst(40, g.columns, g.visible)).toBe(11);
    expect(drawnColumns(5, 4)).toEqual({ from: 2, to: 12 });
  });

  it('moves a column per full 100 wheel units and keeps the remainder', () => {
    expect(wheelStep(0, 60)).toEqual({ columns: 0, accumulator: 60 });
    expect(wheelStep(60, 60)).toEqual({ columns: 1, accumulator: 20 });
    expect(wheelStep(20, -250)).toEqual({ columns: -2, accumulator: -30 });
  });

  it('follows the geometry table at 720 px', () => {
    const g = shelfGeometry(1600, 720, 0);
    const s = 720 / 2.2;
    expect(g.caseHeight).toBeCloseTo(0.78 * s, 9);
    expect(g.railTop(1)).toBeCloseTo(0.2 * s + 2 * s - 0.09 * s, 9);
    expect(g.caseBase(0)).toBeCloseTo(g.railTop(0) - 0.014 * s, 9);
  });
});

describe('shelf stickers', () => {
  const now = 2_000_000_000;
  const day = 86400;
  it.each([
    ['13 days old is new', false, now - 13 * day, true, 'new'],
    ['15 days old falls back to a staff pick', false, now - 15 * day, true, 'staff'],
    ['15 days old and not a pick has none', false, now - 15 * day, false, null],
    ['an update beats both', true, now - day, true, 'update'],
    ['first seen 0 is never new', false, 0, false, null],
  ] as const)('%s', (_name, pending, seen, pick, expected) => {
    expect(highlightOf(7, pending, new Map([[7, seen]]), new Set(pick ? [7] : []), now)).toBe(expected);
  });

  it('picks the ten most played, never an unplayed game, ties in list order', () => {
    const all = [game(1, 0), game(2, 50), game(3, 50), game(4, 10)];
    expect([...staffPicks(all)]).toEqual([2, 3, 4]);
    const many = Array.from({ length: 12 }, (_, i) => game(i + 1, 100));
    expect([...staffPicks(many)]).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
  });
});

describe('turning case spin', () => {
  function run(spin: Spin, frames: number, dt: number, right: number): Spin {
    let s = spin;
    for (let i = 0; i < frames; i++) s = spinStep(s, dt, 0, right, baseSpeed(false));
    return s;
  }

  it('converges towards 378°/s on a full right trigger and back to 18°/s on release', () => {
    const held = run({ angle: 0, speed: 18 }, 60, 1 / 60, 1);
    // After one second at rate 4·dt per frame the gap shrinks by (1 − 4/60)^60.
    expect(held.speed).toBeCloseTo(378 - 360 * (1 - 4 / 60) ** 60, 6);
    const released = run(held, 600, 1 / 60, 0);
    expect(released.speed).toBeCloseTo(18, 3);
  });

  it('caps a long frame at 0.1 s and keeps the angle in [0, 360)', () => {
    const once = spinStep({ angle: 350, speed: 18 }, 5, 0, 0, 18);
    expect(once.angle).toBeCloseTo(351.8, 9);
    const back = spinStep({ angle: 1, speed: -360 }, 0.1, 1, 0, 18);
    expect(back.angle).toBeGreaterThanOrEqual(0);
    expect(back.angle).toBeCloseTo((((1 + back.speed * 0.1) % 360) + 360) % 360, 9);
    expect(spinStep({ angle: 0, speed: 0 }, 0.05, 0, 0, baseSpeed(true))).toEqual({ angle: 0, speed: 0 });
  });
});

describe('glow colour', () => {
  it.each([
    ['the theme first', { colors: ['#112233', '#445566'] }, ['#aaaaaa'], { colors: ['#ffffff'] }, '#112233'],
    ['the palette without a theme', null, ['#aaaaaa'], { colors: ['#ffffff'] }, '#aaaaaa'],
    ['the default theme without either', null, null, { colors: ['#ffffff'] }, '#ffffff'],
    ['none at all', null, [], null, null],
  ] as const)('takes %s', (_n, theme, palette, fallback, expected) => {
    expect(glowColour(theme, palette, fallback)).toBe(expected);
  });
});
