/**
 * Which slots of a theme to mount. Every theme lays its items out on fixed geometry (grid rows, list entries,
 * shelf columns, book runs), so the slots near the view follow from the scroll position and the focus index
 * alone, without measuring the items: the rest of a 5,000-game library never reaches the document.
 */

/** Slots `from` up to, but not including, `to`. */
export interface Span {
  from: number;
  to: number;
}

export const NO_SPAN: Span = { from: 0, to: 0 };

export function clampSpan(from: number, to: number, count: number): Span {
  const start = Math.max(0, Math.min(count, from));
  return { from: start, to: Math.max(start, Math.min(count, to)) };
}

/**
 * The slots that a view from `start` px over `extent` px shows, for slots every `pitch` px from 0, widened by
 * `overscan` slots on either side.
 */
export function slotsInView(start: number, extent: number, pitch: number, count: number, overscan: number): Span {
  if (!(pitch > 0)) return NO_SPAN;
  const first = Math.floor(start / pitch);
  const last = Math.ceil((start + extent) / pitch);
  return clampSpan(first - overscan, last + overscan, count);
}

/** The slot `index` with `reach` neighbours on either side: what a focus step can land on next. */
export function spanAround(index: number, reach: number, count: number): Span {
  return clampSpan(index - reach, index + reach + 1, count);
}

/** Every slot of the spans once, in ascending order. */
export function slotsOf(spans: readonly Span[]): number[] {
  const sorted = spans.filter((s) => s.to > s.from).sort((a, b) => a.from - b.from);
  const out: number[] = [];
  let next = -Infinity;
  for (const { from, to } of sorted) {
    for (let i = Math.max(from, next); i < to; i++) out.push(i);
    next = Math.max(next, to);
  }
  return out;
}

/** The first index in [from, to) whose item passes `reached`, for items in ascending order; `to` when none does. */
export function firstReaching(from: number, to: number, reached: (index: number) => boolean): number {
  let lo = from;
  let hi = to;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (reached(mid)) hi = mid;
    else lo = mid + 1;
  }
  return lo;
}
