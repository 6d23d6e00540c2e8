/**
 * The Library's filter model as pure functions. The per-entry index (lower-cased name, parsed id lists,
 * multiplayer status) and the counts depend only on the game list and the metadata; the predicate runs
 * over the already sorted list, so a keystroke or a toggle never parses, counts or sorts again.
 */
import { compareNames, metadataStatus, parseIdList, type MultiplayerStatus } from '../../data/library/games';
import { GENRES } from '../../texts/library';
import type { AppMetadata, GameEntry } from '../../data/library/types';
import { categoryGroupLabels, categoryLabels } from '../../texts/stats';

export type InstalledChoice = 'all' | 'installed' | 'not_installed';
export type ModeChoice = 'all' | 'multiplayer';

export interface LibraryFilters {
  installed: InstalledChoice;
  search: string;
  mode: ModeChoice;
  categories: ReadonlySet<number>;
  genres: ReadonlySet<number>;
  tags: ReadonlySet<number>;
}

export const CATEGORY_GROUPS: ReadonlyArray<{ label: string; ids: readonly number[] }> = [
  { label: categoryGroupLabels.players, ids: [2, 1, 9, 38, 39, 48, 49, 36, 37, 24, 27, 20] },
  { label: categoryGroupLabels.features, ids: [44, 62, 22, 23, 30, 31] },
  { label: categoryGroupLabels.controller, ids: [28, 18] },
];

const GENRE_IDS = new Set(GENRES.map((g) => g.id));

export interface EntryIndex {
  lowerName: string;
  categories: ReadonlySet<number>;
  tags: ReadonlySet<number>;
  status: MultiplayerStatus;
}

const NO_IDS: ReadonlySet<number> = new Set();

/** Parses each metadata record's id texts once; the result is shared by every entry of that app. */
export function parseMetadataLists(metadata: ReadonlyMap<number, AppMetadata>) {
  const lists = new Map<number, { categories: ReadonlySet<number>; tags: ReadonlySet<number> }>();
  for (const [appId, record] of metadata) {
    lists.set(appId, {
      categories: new Set(parseIdList(record.category_ids)),
      tags: new Set(parseIdList(record.tag_ids)),
    });
  }
  return lists;
}

/** One index entry per game, keyed by app id; Battle.net entries carry no store data. */
export function indexEntries(
  games: readonly GameEntry[],
  metadata: ReadonlyMap<number, AppMetadata>,
  lists: ReturnType<typeof parseMetadataLists>,
): Map<number, EntryIndex> {
  const index = new Map<number, EntryIndex>();
  for (const entry of games) {
    const parsed = entry.bnet ? undefined : lists.get(entry.app_id);
    index.set(entry.app_id, {
      lowerName: entry.name.toLowerCase(),
      categories: parsed?.categories ?? NO_IDS,
      tags: parsed?.tags ?? NO_IDS,
      status: entry.bnet
        ? entry.bnet.multiplayer
          ? 'multiplayer'
          : 'single_player'
        : metadataStatus(metadata.get(entry.app_id)),
    });
  }
  return index;
}

export interface IdCounts {
  categories: ReadonlyMap<number, number>;
  tags: ReadonlyMap<number, number>;
}

/** Category and tag counts over the whole library, whatever the filters. */
export function countIds(games: readonly GameEntry[], index: ReadonlyMap<number, EntryIndex>): IdCounts {
  const categories = new Map<number, number>();
  const tags = new Map<number, number>();
  for (const entry of games) {
    const item = index.get(entry.app_id);
    if (!item) continue;
    for (const id of item.categories) categories.set(id, (categories.get(id) ?? 0) + 1);
    for (const id of item.tags) tags.set(id, (tags.get(id) ?? 0) + 1);
  }
  return { categories, tags };
}

function hasAll(have: ReadonlySet<number>, wanted: ReadonlySet<number>): boolean {
  for (const id of wanted) if (!have.has(id)) return false;
  return true;
}

function hasAny(have: ReadonlySet<number>, wanted: ReadonlySet<number>): boolean {
  for (const id of wanted) if (have.has(id)) return true;
  return false;
}

/** Whether any filter narrows the list; with none, every entry is shown. */
export function filtersActive(filters: LibraryFilters): boolean {
  return (
    filters.installed !== 'all' ||
    filters.search.trim() !== '' ||
    filters.mode !== 'all' ||
    filters.categories.size > 0 ||
    filters.genres.size > 0 ||
    filters.tags.size > 0
  );
}

/** A predicate for the filters; the search text is trimmed and lower-cased once here. */
export function filterPredicate(filters: LibraryFilters, index: ReadonlyMap<number, EntryIndex>) {
  const needle = filters.search.trim().toLowerCase();
  return (entry: GameEntry): boolean => {
    if (filters.installed === 'installed' && !entry.installed) return false;
    if (filters.installed === 'not_installed' && entry.installed) return false;
    const item = index.get(entry.app_id);
    if (!item) return false;
    if (needle !== '' && !item.lowerName.includes(needle)) return false;
    if (filters.mode === 'multiplayer' && item.status !== 'multiplayer') return false;
    if (!hasAll(item.categories, filters.categories)) return false;
    if (filters.genres.size > 0 && !hasAny(item.tags, filters.genres)) return false;
    return hasAll(item.tags, filters.tags);
  };
}

export interface FilterOption {
  id: number;
  label: string;
  count: number;
}

/** The Filters panel's groups: genres first, then the category groups; empty options and groups left out. */
export interface FilterGroup {
  kind: 'genre' | 'category';
  label: string;
  options: FilterOption[];
}

export function filterGroups(counts: IdCounts, genreHeading: string): FilterGroup[] {
  const genres = GENRES.map((g) => ({ id: g.id, label: g.label, count: counts.tags.get(g.id) ?? 0 })).filter(
    (o) => o.count > 0,
  );
  const groups: FilterGroup[] = [{ kind: 'genre', label: genreHeading, options: genres }];
  for (const group of CATEGORY_GROUPS) {
    const options = group.ids
      .map((id) => ({ id, label: categoryLabels[id] ?? String(id), count: counts.categories.get(id) ?? 0 }))
      .filter((o) => o.count > 0);
    groups.push({ kind: 'category', label: group.label, options });
  }
  return groups.filter((g) => g.options.length > 0);
}

/** The Tags list: named, counted, non-genre tags matching the search, most used first, then by name. */
export function tagList(
  tagCounts: ReadonlyMap<number, number>,
  tagNames: ReadonlyMap<number, string>,
  search: string,
): FilterOption[] {
  const needle = search.trim().toLowerCase();
  const out: FilterOption[] = [];
  for (const [id, count] of tagCounts) {
    if (count <= 0 || GENRE_IDS.has(id)) continue;
    const label = tagNames.get(id);
    if (label === undefined || label === '') continue;
    if (needle !== '' && !label.toLowerCase().includes(needle)) continue;
    out.push({ id, label, count });
  }
  return out.sort((a, b) => b.count - a.count || compareNames(a.label, b.label));
}

/** Which empty text the Tags list shows: loading while no map or no tagged game, else no match. */
export function tagsStillLoading(
  tagCounts: ReadonlyMap<number, number>,
  tagNames: ReadonlyMap<number, string>,
): boolean {
  return tagNames.size === 0 || tagCounts.size === 0;
}
