/** What a Lounge theme receives, and the table of theme screens by key. */
import type { ComponentType } from 'react';
import type { SortOption } from '../../data/library/games';
import type { ArtRecord, GameEntry } from '../../data/types';
import type { DetailsLook } from './DetailsScreen';
import type { Pivot, ThemeKey } from './pivots';
import { BookshelfTheme } from './themes/bookshelf/BookshelfTheme';
import { OpenBook } from './themes/bookshelf/OpenBook';
import { GridTheme } from './themes/grid/GridTheme';
import { MediaBarTheme } from './themes/mediabar/MediaBarTheme';
import { ShelfTheme } from './themes/shelf/ShelfTheme';
import { TurningCase } from './themes/shelf/TurningCase';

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
export const THEMES: ThemeTable = {
  grid: GridTheme,
  mediabar: MediaBarTheme,
  shelf: ShelfTheme,
  bookshelf: BookshelfTheme,
};

/** How each theme changes the details screen; a theme without an entry keeps the standard layout. */
export const DETAILS_LOOKS: Partial<Record<ThemeKey, DetailsLook>> = {
  shelf: { Case: TurningCase },
  bookshelf: { Layout: OpenBook },
};
