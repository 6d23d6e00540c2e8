/**
 * What a Lounge theme receives: the contract between the Lounge and its theme screens, apart from the table
 * that lists the screens, so that a screen never imports the table that imports it.
 */
import type { ComponentType } from 'react';
import type { SortOption } from '../../../data/library/games';
import type { ArtRecord, GameEntry } from '../../../data/library/types';
import type { Pivot, ThemeKey } from '../pivots';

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
