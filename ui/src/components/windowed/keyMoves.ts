/**
 * Where the keyboard's focus goes in a windowed list or grid of `count` entries laid out `columns` to a
 * row. The moves work on indexes, so an entry far outside the mounted window is one key press away.
 */

/** The index that `key` moves the focus to from `index`, or null when the key is no move or stays put. */
export function movedIndex(
  key: string,
  index: number,
  count: number,
  columns: number,
  pageRows: number,
): number | null {
  if (count === 0) return null;
  const last = count - 1;
  const page = Math.max(1, pageRows) * columns;
  let next: number;
  switch (key) {
    case 'ArrowDown':
      next = index + columns;
      if (next > last) return null;
      break;
    case 'ArrowUp':
      next = index - columns;
      if (next < 0) return null;
      break;
    case 'ArrowRight':
      if (columns === 1) return null;
      next = Math.min(index + 1, last);
      break;
    case 'ArrowLeft':
      if (columns === 1) return null;
      next = Math.max(index - 1, 0);
      break;
    case 'PageDown':
      next = Math.min(index + page, last);
      break;
    case 'PageUp':
      next = Math.max(index - page, 0);
      break;
    case 'Home':
      next = 0;
      break;
    case 'End':
      next = last;
      break;
    default:
      return null;
  }
  return next === index ? null : next;
}

/** How many columns of at least `minColumn` pixels fit a `width` wide grid with `gap` between them. */
export function columnsFor(width: number, minColumn: number, gap: number): number {
  return Math.max(1, Math.floor((width + gap) / (minColumn + gap)));
}
