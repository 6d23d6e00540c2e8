/** The small integer hash that picks a book's band variant and its fallback cloth colour. */

export function bookHash(n: number, k: number): number {
  let x = n | 0;
  x = Math.imul(x ^ (x >>> 16), 73244475);
  x = x ^ (x >>> 16);
  return Math.abs(x) % k;
}

export const CLOTH_FALLBACKS = ['#5e1f22', '#1f3350', '#24402f', '#6b4a2b', '#2b2b30', '#4a2342', '#7a5a1e'] as const;

export function fallbackCloth(appId: number): string {
  return CLOTH_FALLBACKS[bookHash(appId * 31 + 7, CLOTH_FALLBACKS.length)]!;
}

export function bandVariant(appId: number): 0 | 1 | 2 {
  return bookHash(appId, 3) as 0 | 1 | 2;
}
