/**
 * The Library's shown order worked out from a fixture with the page's own data-model functions, for the
 * chromium runs to compare the windowed list against.
 */
import { mergeGameList, sortGames, type SortOption } from '../data/library/games';
import { entryName } from '../features/library/rowText';
import {
  filterPredicate,
  indexEntries,
  parseMetadataLists,
  type InstalledChoice,
  type ModeChoice,
} from '../features/library/filterModel';
import type { LibraryFixture } from './library';

export interface ModelChoices {
  search?: string;
  sort?: SortOption;
  installed?: InstalledChoice;
  mode?: ModeChoice;
  genres?: number[];
}

/** The names of the shown games, in order. */
export function shownNames(fixture: LibraryFixture, choices: ModelChoices = {}): string[] {
  const games = mergeGameList(fixture.library.games, fixture.installed, fixture.battlenet);
  const metadata = new Map(fixture.metadata.map((m) => [m.app_id, m]));
  const index = indexEntries(games, metadata, parseMetadataLists(metadata));
  const keep = filterPredicate(
    {
      installed: choices.installed ?? 'all',
      search: choices.search ?? '',
      mode: choices.mode ?? 'all',
      categories: new Set(),
      genres: new Set(choices.genres ?? []),
      tags: new Set(),
    },
    index,
  );
  return sortGames(games, choices.sort ?? 'name')
    .filter(keep)
    .map(entryName);
}
