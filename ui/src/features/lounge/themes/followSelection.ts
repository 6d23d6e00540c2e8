/** Following the open details from a theme: which pivot and focus show the selected game. */
import type { Pivot } from '../pivots';

/** Where a theme goes when the details open on `appId`: the current pivot, else "All games", else nowhere. */
export function followSelection(
  pivots: readonly Pivot[],
  pivotIndex: number,
  appId: number,
): { pivot: number; focus: number } | null {
  const here = pivots[pivotIndex]?.games.findIndex((g) => g.app_id === appId) ?? -1;
  if (here >= 0) return { pivot: pivotIndex, focus: here };
  const all = pivots.findIndex((p) => p.key === 'all');
  const there = all < 0 ? -1 : pivots[all]!.games.findIndex((g) => g.app_id === appId);
  return there >= 0 ? { pivot: all, focus: there } : null;
}
