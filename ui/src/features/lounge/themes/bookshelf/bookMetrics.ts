/** Book sizes over "All games", the bookcase geometry, shelf filling, scrolling and nearest-book focus. */
import type { GameEntry } from '../../../../data/library/types';
import { firstReaching, type Span } from '../windowing';

export interface BookSize {
  height: number;
  thickness: number;
}

/** Sizes of 0 bytes (queued or partial installs) count as unknown, as null does; ln(0) would poison lo. */
function knownSize(game: GameEntry): number | null {
  return game.size_bytes !== null && game.size_bytes > 0 ? game.size_bytes : null;
}

/** Relative height and thickness per app id; computed once per game list. */
export function bookMetrics(all: readonly GameEntry[]): Map<number, BookSize> {
  let maxPlay = 0;
  let lo = Infinity;
  let hi = -Infinity;
  for (const game of all) {
    maxPlay = Math.max(maxPlay, game.playtime_minutes);
    const size = knownSize(game);
    if (size !== null) {
      const ln = Math.log(size);
      lo = Math.min(lo, ln);
      hi = Math.max(hi, ln);
    }
  }
  const P = Math.log(1 + Math.max(0, maxPlay));
  const sizes = new Map<number, BookSize>();
  for (const game of all) {
    const p = game.bnet ? 0.5 : P > 0 ? Math.log(1 + Math.max(0, game.playtime_minutes)) / P : 0;
    const size = knownSize(game);
    const q = size === null || !(hi > lo) ? 0.5 : (Math.log(size) - lo) / (hi - lo);
    sizes.set(game.app_id, { height: 0.55 + 0.45 * p, thickness: 0.1 + 0.14 * q });
  }
  return sizes;
}

export const BOOK_SHELVES = 3;

export interface CaseGeometry {
  shelfHeight: number;
  board: number;
  boardDepth: number;
  unit: number;
  sideMargin: number;
  gap: number;
  pulledHeight: number;
  forward: number;
  boardTop: (shelf: number) => number;
  bookBase: (shelf: number) => number;
  liftedBottom: (shelf: number) => number;
}

export const BOOK_PERSPECTIVE = 1400;

/**
 * `headerBottom`: where the theme's header ends, from the scene's top. The scene runs under the header, so a
 * book pulled from the top shelf is lifted no higher than keeps its whole cover below the header.
 */
export function caseGeometry(width: number, height: number, headerBottom = 0): CaseGeometry {
  void width;
  const s = height / 3.3;
  const b = 0.075 * s;
  const d = 0.05 * s;
  const m = (s - b - 0.35 * d) * 0.9;
  const boardTop = (k: number) => 0.3 * s + (k + 1) * s - b;
  const bookBase = (k: number) => boardTop(k) - 0.35 * d;
  const floor = headerBottom + 0.06 * m + (1.75 * m * BOOK_PERSPECTIVE) / (BOOK_PERSPECTIVE - 0.5 * m);
  return {
    shelfHeight: s,
    board: b,
    boardDepth: d,
    unit: m,
    sideMargin: 0.5 * m,
    gap: 0.008 * m,
    pulledHeight: 1.75 * m,
    forward: 0.5 * m,
    boardTop,
    bookBase,
    liftedBottom: (k) => Math.max(Math.min(bookBase(k) - 0.08 * m, height - 0.22 * m), floor),
  };
}

export interface PlacedBook {
  shelf: number;
  x: number;
  thickness: number;
}

export interface Filling {
  books: PlacedBook[];
  contentWidth: number;
}

/** Books run along the top shelf, then the middle, then the bottom; long runs split into three even ones. */
export function fillShelves(thicknesses: readonly number[], width: number, sideMargin: number, gap: number): Filling {
  const total = thicknesses.reduce((sum, t) => sum + t + gap, 0);
  const length = Math.max(width - 2 * sideMargin, total / BOOK_SHELVES, 1);
  const fill = new Array<number>(BOOK_SHELVES).fill(0);
  let running = 0;
  const books = thicknesses.map((thickness) => {
    const shelf = Math.min(BOOK_SHELVES - 1, Math.floor((running + thickness / 2) / length));
    running += thickness + gap;
    const x = fill[shelf]!;
    fill[shelf] = x + thickness + gap;
    return { shelf, x, thickness };
  });
  const content = Math.max(width - 2 * sideMargin, ...fill);
  return { books, contentWidth: content + 2 * sideMargin };
}

export function clampOffset(offset: number, contentWidth: number, width: number): number {
  return Math.max(0, Math.min(Math.max(0, contentWidth - width), offset));
}

/** The offset that keeps the pulled book's cover, and a margin, in sight. */
export function followBook(
  offset: number,
  book: PlacedBook,
  geometry: CaseGeometry,
  contentWidth: number,
  width: number,
): number {
  const m = geometry.unit;
  const centre = geometry.sideMargin + book.x + book.thickness / 2;
  const half = (1.75 * m * (2 / 3)) / 2;
  const margin = 0.25 * m;
  let next = offset;
  if (centre - half - margin < offset) next = centre - half - margin;
  else if (centre + half + margin > offset + width) next = centre + half + margin - width;
  return clampOffset(next, contentWidth, width);
}

/**
 * The name tag's left edge: centred under the pulled book, but moved along so that all of it stays on the
 * screen, `inset` from its edges, when the book stands near one of them.
 */
export function nameTagLeft(centre: number, tagWidth: number, offset: number, width: number, inset: number): number {
  return Math.max(offset + inset, Math.min(centre - tagWidth / 2, offset + width - inset - tagWidth));
}

/** Whether a book falls inside the drawn window [offset − W/2, offset + 1.5 W]. */
export function bookDrawn(book: PlacedBook, sideMargin: number, offset: number, width: number): boolean {
  const left = sideMargin + book.x;
  return left + book.thickness >= offset - width / 2 && left <= offset + 1.5 * width;
}

/**
 * The books that `bookDrawn` keeps, as one index run per shelf: books fill the shelves in order and run left
 * to right along each, so both ends of every run are found by halving instead of testing each book.
 */
export function booksInView(books: readonly PlacedBook[], sideMargin: number, offset: number, width: number): Span[] {
  const spans: Span[] = [];
  let start = 0;
  for (let shelf = 0; shelf < BOOK_SHELVES; shelf++) {
    const end = firstReaching(start, books.length, (i) => books[i]!.shelf > shelf);
    const left = (i: number) => sideMargin + books[i]!.x;
    const from = firstReaching(start, end, (i) => left(i) + books[i]!.thickness >= offset - width / 2);
    const to = firstReaching(from, end, (i) => left(i) > offset + 1.5 * width);
    if (to > from) spans.push({ from, to });
    start = end;
  }
  return spans;
}

/** The focus after a direction: same-shelf neighbours, or the nearest centre on the next shelf. */
export function bookMove(direction: 'left' | 'right' | 'up' | 'down', i: number, books: readonly PlacedBook[]): number {
  const here = books[i];
  if (!here) return i;
  if (direction === 'left' || direction === 'right') {
    const j = direction === 'left' ? i - 1 : i + 1;
    return books[j]?.shelf === here.shelf ? j : i;
  }
  const target = here.shelf + (direction === 'up' ? -1 : 1);
  const centre = here.x + here.thickness / 2;
  let best = i;
  let bestDistance = Infinity;
  books.forEach((book, j) => {
    if (book.shelf !== target) return;
    const distance = Math.abs(book.x + book.thickness / 2 - centre);
    if (distance < bestDistance) {
      best = j;
      bestDistance = distance;
    }
  });
  return best;
}
