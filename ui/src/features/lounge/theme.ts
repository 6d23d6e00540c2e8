/** The table of theme screens by key, and how each changes the details screen. */
import type { DetailsLook } from './DetailsScreen';
import type { ThemeKey } from './pivots';
import { BookshelfTheme } from './themes/bookshelf/BookshelfTheme';
import { OpenBook } from './themes/bookshelf/OpenBook';
import { GridTheme } from './themes/grid/GridTheme';
import { MediaBarTheme } from './themes/mediabar/MediaBarTheme';
import { ShelfTheme } from './themes/shelf/ShelfTheme';
import { TurningCase } from './themes/shelf/TurningCase';
import type { ThemeTable } from './themes/contract';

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
