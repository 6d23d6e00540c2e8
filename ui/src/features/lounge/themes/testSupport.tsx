/** Shared fixtures of the theme tests: games, pivots and a theme's props with recorded callbacks. */
import { vi } from 'vitest';
import type { GameEntry } from '../../../data/types';
import type { Pivot } from '../pivots';
import type { ThemeProps } from './contract';

export const entry = (app_id: number, extra: Partial<GameEntry> = {}): GameEntry => ({
  app_id,
  name: `Game ${app_id}`,
  playtime_minutes: 0,
  icon_url: null,
  fetched_at: 1,
  last_played: null,
  installed: false,
  size_bytes: null,
  ...extra,
});

export function themeProps(pivots: Pivot[], extra: Partial<ThemeProps> = {}): ThemeProps {
  return {
    pivots,
    art: () => undefined,
    isPending: () => false,
    sort: 'name',
    onCycleSort: vi.fn(),
    onOpenGame: vi.fn(),
    onOpenMenu: vi.fn(),
    onFocusGame: vi.fn(),
    selectedAppId: null,
    inputEnabled: true,
    ...extra,
  };
}
