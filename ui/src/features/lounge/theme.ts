/** What a Lounge theme receives, and the table of theme screens by key. */
import type { ComponentType } from 'react';
import type { SortOption } from '../../data/games';
import type { ArtRecord, GameEntry } from '../../data/types';
import type { Pivot, ThemeKey } from './pivots';

export interface ThemeProps {
  pivots: Pivot[];
  art: (appId: number) => ArtRecord | undefined;
  isPending: (appId: number) => boolean;
  sort: SortOption;
  onCycleSort: () => void;
  onOpenGame: (game: GameEntry, list: GameEntry[], fromRect?: DOMRect) => void;
  onOpenMenu: () => void;
  onFocusGame: (game: GameEntry | null) => void;
  selectedAppId: number | null;
  inputEnabled: boolean;
}

export type ThemeTable = Partial<Record<ThemeKey, ComponentType<ThemeProps>>>;

/** The themes the page ships; a key without a screen leaves the theme slot empty. */
export const THEMES: ThemeTable = {};
