/** The shelf cases' highlight stickers: pending update, new release, staff pick. */
import type { GameEntry } from '../../../../data/library/types';

export type Highlight = 'update' | 'new' | 'staff' | null;

export const NEW_RELEASE_SECONDS = 336 * 3600;
export const STAFF_PICKS = 10;

/** The ten most played games of "All games"; unplayed games never count, equal playtimes keep list order. */
export function staffPicks(all: readonly GameEntry[]): Set<number> {
  const played = all.map((game, order) => ({ game, order })).filter(({ game }) => game.playtime_minutes > 0);
  played.sort((a, b) => b.game.playtime_minutes - a.game.playtime_minutes || a.order - b.order);
  return new Set(played.slice(0, STAFF_PICKS).map(({ game }) => game.app_id));
}

export function highlightOf(
  appId: number,
  pending: boolean,
  firstSeen: ReadonlyMap<number, number>,
  picks: ReadonlySet<number>,
  nowSeconds: number,
): Highlight {
  if (pending) return 'update';
  const seen = firstSeen.get(appId) ?? 0;
  if (seen !== 0 && nowSeconds - seen < NEW_RELEASE_SECONDS) return 'new';
  if (picks.has(appId)) return 'staff';
  return null;
}

export type ShelfLook = 'metal' | 'wood' | 'neon';

export function asShelfLook(value: string | undefined): ShelfLook {
  return value === 'wood' || value === 'neon' ? value : 'metal';
}
