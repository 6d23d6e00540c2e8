import { describe, expect, it } from 'vitest';
import { bandVariant, bookHash, fallbackCloth } from './bookHash';
import {
  bookDrawn,
  bookMetrics,
  bookMove,
  booksInView,
  caseGeometry,
  clampOffset,
  fillShelves,
  followBook,
  nameTagLeft,
  type PlacedBook,
} from './bookMetrics';
import { extractCloth, clothFor } from './clothColour';
import { creditsLine } from './credits';
import { battlenetGame, gameEntry } from '../../../../testing/builders';

const game = (app_id: number, playtime_minutes: number, size_bytes: number | null, bnet = false) =>
  gameEntry(app_id, {
    name: `G${app_id}`,
    playtime_minutes,
    installed: size_bytes !== null,
    size_bytes,
    ...(bnet ? { bnet: battlenetGame(`b${app_id}`, `Game b${app_id}`) } : {}),
  });

describe('book metrics', () => {
  it('gives 0.17 thickness with every size unknown and 0.55 / 0.775 heights with no playtime', () => {
    const sizes = bookMetrics([game(1, 0, null), game(2, 0, null), game(3, 0, null, true)]);
    expect([...sizes.values()].map((s) => s.thickness)).toEqual([0.17, 0.17, 0.17]);
    expect(sizes.get(1)!.height).toBe(0.55);
    expect(sizes.get(3)!.height).toBeCloseTo(0.775, 12);
  });

  it('treats a size of 0 as unknown and keeps every thickness a number', () => {
    const sizes = bookMetrics([game(1, 10, 0), game(2, 100, 1e9), game(3, 1000, 1e6)]);
    expect(sizes.get(1)!.thickness).toBe(0.17);
    expect(sizes.get(2)!.thickness).toBeCloseTo(0.24, 12);
    expect(sizes.get(3)!.thickness).toBeCloseTo(0.1, 12);
    expect([...sizes.values()].every((s) => Number.isFinite(s.height) && Number.isFinite(s.thickness))).toBe(true);
    expect(sizes.get(3)!.height).toBe(1);
    expect(sizes.get(2)!.height).toBeCloseTo(0.55 + 0.45 * (Math.log(101) / Math.log(1001)), 12);
  });
});

describe('shelf filling and scrolling', () => {
  const W = 1000;
  const margin = 20;
  const gap = 2;
  const t = (W - 2 * margin) / 10 - gap;

  it('fills 12 books 10 on top, 2 in the middle and none below', () => {
    const { books, contentWidth } = fillShelves(new Array(12).fill(t), W, margin, gap);
    expect([0, 1, 2].map((k) => books.filter((b) => b.shelf === k).length)).toEqual([10, 2, 0]);
    expect(books[10]!.x).toBe(0);
    expect(contentWidth).toBeCloseTo(W, 9);
  });

  it('splits 60 books into three runs of 20 wider than the screen', () => {
    const { books, contentWidth } = fillShelves(new Array(60).fill(t), W, margin, gap);
    expect([0, 1, 2].map((k) => books.filter((b) => b.shelf === k).length)).toEqual([20, 20, 20]);
    expect(contentWidth).toBeCloseTo(20 * (t + gap) + 2 * margin, 9);
    expect(clampOffset(5000, contentWidth, W)).toBeCloseTo(contentWidth - W, 9);
    expect(clampOffset(-3, contentWidth, W)).toBe(0);
  });

  it('scrolls just enough to keep the pulled cover and its margin in sight', () => {
    const geometry = caseGeometry(W, 720);
    const m = geometry.unit;
    const book: PlacedBook = { shelf: 0, x: 3000, thickness: 0.2 * m };
    const centre = geometry.sideMargin + 3000 + 0.1 * m;
    const end = centre + (1.75 * m) / 3 + 0.25 * m;
    expect(followBook(0, book, geometry, 10_000, W)).toBeCloseTo(end - W, 9);
    const start = centre - (1.75 * m) / 3 - 0.25 * m;
    expect(followBook(4000, book, geometry, 10_000, W)).toBeCloseTo(start, 9);
    expect(followBook(2600, book, geometry, 10_000, W)).toBe(2600);
    expect(bookDrawn(book, geometry.sideMargin, 0, W)).toBe(false);
    expect(bookDrawn(book, geometry.sideMargin, 2600, W)).toBe(true);
  });

  it('lifts the top shelf book lower by the height of a header above the scene, and no other shelf', () => {
    const open = caseGeometry(800, 800);
    const headed = caseGeometry(800, 800, 64);
    expect(headed.liftedBottom(0)).toBeCloseTo(open.liftedBottom(0) + 64, 9);
    expect([1, 2].map(headed.liftedBottom)).toEqual([1, 2].map(open.liftedBottom));
  });

  it.each([
    ['centred under a book with room either side', 500, 300, 0, 350],
    ['along the left edge under the first book', 60, 300, 0, 10],
    ['along the right edge under the last book', 980, 300, 0, 690],
    ['on the scrolled screen, not the track', 2060, 300, 2000, 2010],
  ])('places the name tag %s', (_case, centre, tagWidth, offset, left) => {
    expect(nameTagLeft(centre, tagWidth, offset, W, 10)).toBe(left);
  });

  it('finds by halving the very books that the drawing window keeps, on every shelf', () => {
    const geometry = caseGeometry(1920, 1080);
    const thicknesses = Array.from({ length: 5000 }, (_, i) => (0.1 + (0.14 * ((i * 37) % 100)) / 100) * geometry.unit);
    const { books, contentWidth } = fillShelves(thicknesses, 1920, geometry.sideMargin, geometry.gap);
    for (const offset of [0, 1234.5, contentWidth / 2, contentWidth - 1920]) {
      const kept = books.flatMap((b, i) => (bookDrawn(b, geometry.sideMargin, offset, 1920) ? [i] : []));
      const runs = booksInView(books, geometry.sideMargin, offset, 1920);
      expect(runs.flatMap(({ from, to }) => Array.from({ length: to - from }, (_, k) => from + k))).toEqual(kept);
      expect(runs.length).toBe(3);
    }
  });

  it('moves up and down to the nearest centre, the earlier book on a tie', () => {
    const books: PlacedBook[] = [
      { shelf: 0, x: 10, thickness: 10 },
      { shelf: 1, x: 0, thickness: 10 },
      { shelf: 1, x: 20, thickness: 10 },
      { shelf: 1, x: 40, thickness: 10 },
    ];
    expect(bookMove('down', 0, books)).toBe(1);
    expect(bookMove('up', 3, books)).toBe(0);
    expect(bookMove('down', 3, books)).toBe(3);
    expect(bookMove('up', 0, books)).toBe(0);
    expect(bookMove('right', 0, books)).toBe(0);
    expect(bookMove('right', 1, books)).toBe(2);
    expect(bookMove('left', 1, books)).toBe(1);
  });
});

describe('book hash', () => {
  /** The same steps in BigInt, as a check that the 32-bit arithmetic is right. */
  function reference(n: number, k: number): number {
    const signed = (v: bigint) => BigInt.asIntN(32, v);
    const unsigned = (v: bigint) => BigInt.asUintN(32, v);
    let x = signed(BigInt(n));
    x = signed(unsigned(x ^ (unsigned(x) >> 16n)) * 73244475n);
    x = signed(unsigned(x) ^ (unsigned(x) >> 16n));
    const abs = x < 0n ? -x : x;
    return Number(abs % BigInt(k));
  }

  it.each([0, 1, 7, 440, 570, 730, 1_245_620, 2_147_483_647, -5, 4_294_967_295, 12_345 * 31 + 7])(
    'matches the BigInt steps for %i',
    (n) => {
      for (const k of [3, 7]) expect(bookHash(n, k)).toBe(reference(n, k));
    },
  );

  it('draws variants and fallbacks from the table', () => {
    expect([0, 1, 2]).toContain(bandVariant(570));
    expect(fallbackCloth(570)).toBe(
      ['#5e1f22', '#1f3350', '#24402f', '#6b4a2b', '#2b2b30', '#4a2342', '#7a5a1e'][reference(570 * 31 + 7, 7)],
    );
  });
});

describe('cloth extraction', () => {
  const pixels = (...rgba: number[][]) => new Uint8ClampedArray(rgba.flat());

  it('has none without an opaque pixel', () => {
    expect(extractCloth(pixels([255, 0, 0, 127], [0, 255, 0, 0]))).toBeNull();
  });

  it('takes the plain mean of greys, skipping transparent pixels', () => {
    // Mean grey 0.4 → l 0.4, L clamped to 0.6 × 0.4 = 0.24; the transparent red adds nothing.
    expect(extractCloth(pixels([102, 102, 102, 255], [102, 102, 102, 200], [255, 0, 0, 10]))).toBe('hsl(0 0% 24%)');
  });

  it('takes a dominant hue bucket over the mean', () => {
    // Two saturated blues among greys: the blue bucket wins and its mean is pure blue.
    const out = extractCloth(pixels([0, 0, 255, 255], [0, 0, 255, 255], [128, 128, 128, 255], [200, 200, 200, 255]));
    expect(out).toBe('hsl(240 70% 30%)');
  });

  it('falls back to the plain mean when the bucket is below 0.04 of the counted pixels', () => {
    // One faint red (weight about 0.26 × 0.5) among 40 greys stays under 0.04 × 41.
    const greys = Array.from({ length: 40 }, () => [128, 128, 128, 255]);
    const faint = [160, 96, 96, 255];
    const out = extractCloth(pixels(faint, ...greys));
    const mean = (160 + 40 * 128) / 41 / 255;
    const meanG = (96 + 40 * 128) / 41 / 255;
    const l = (mean + meanG) / 2;
    const s = (mean - meanG) / (1 - Math.abs(2 * l - 1));
    expect(out).toBe(
      `hsl(0 ${Math.round(Math.min(s, 0.7) * 100)}% ${Math.round(Math.min(0.3, Math.max(0.16, 0.6 * l)) * 100)}%)`,
    );
  });

  it('clamps the lightness to 16 % … 30 %', () => {
    expect(extractCloth(pixels([10, 10, 10, 255]))).toBe('hsl(0 0% 16%)');
    expect(extractCloth(pixels([250, 250, 250, 255]))).toBe('hsl(0 0% 30%)');
  });

  it('reads one address once and shares the result', async () => {
    let reads = 0;
    const read = () => {
      reads += 1;
      return Promise.resolve(new Uint8ClampedArray([0, 0, 255, 255]));
    };
    const [a, b] = await Promise.all([clothFor('https://x/shared.jpg', read), clothFor('https://x/shared.jpg', read)]);
    expect([a, b, reads]).toEqual(['hsl(240 70% 30%)', 'hsl(240 70% 30%)', 1]);
    expect(await clothFor('https://x/tainted.jpg', () => Promise.resolve(null))).toBeNull();
  });
});

describe('credits', () => {
  it.each([
    ['null answer', null, ''],
    ['developers only', { description: '', developers: ['Valve'], publishers: [] }, 'Developed by Valve'],
    ['equal lists', { description: 'x', developers: ['A', 'B'], publishers: ['A', 'B'] }, 'Developed by A, B'],
    ['both', { description: 'x', developers: ['A'], publishers: ['P', 'Q'] }, 'Developed by A · Published by P, Q'],
    ['publishers only', { description: 'x', developers: [], publishers: ['P'] }, 'Published by P'],
  ] as const)('%s', (_n, about, text) => {
    expect(
      creditsLine(
        about === null ? null : { ...about, developers: [...about.developers], publishers: [...about.publishers] },
      ),
    ).toBe(text);
  });
});
