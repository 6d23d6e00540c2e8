/** Shared fixtures of the theme tests: games, pivots and a theme's props with recorded callbacks. */
import { vi } from 'vitest';
import type { Pivot } from '../features/lounge/pivots';
import type { ThemeProps } from '../features/lounge/themes/contract';
import { gameEntry } from './builders';

export const entry = gameEntry;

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
