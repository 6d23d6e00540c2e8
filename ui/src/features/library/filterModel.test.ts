import { describe, expect, it } from 'vitest';
import type { AppMetadata, GameEntry } from '../../data/library/types';
import {
  countIds,
  filterGroups,
  filterPredicate,
  filtersActive,
  indexEntries,
  parseMetadataLists,
  tagList,
  tagsStillLoading,
  type LibraryFilters,
} from './filterModel';
import { appMetadata, battlenetGame, gameEntry } from '../../testing/builders';

const ACTION = 19;
const RPG = 122;
const COOP = 9;
const MULTI = 1;

const entry = (app_id: number, name: string, installed: boolean, extra: Partial<GameEntry> = {}) =>
  gameEntry(app_id, { name, installed, ...extra });

function meta(
  app_id: number,
  categories: string | null,
  tags: string | null,
  multiplayer: boolean | null,
): AppMetadata {
  return appMetadata(app_id, { is_multiplayer: multiplayer, category_ids: categories, tag_ids: tags });
}

const bnet = battlenetGame('wow', 'World of Warcraft', { multiplayer: true });
const games: GameEntry[] = [
  entry(1, 'Portal 2', true),
  entry(2, 'Baldur’s Gate 3', false),
  entry(3, 'Stardew Valley', true),
  entry(4, 'No Metadata', false),
  entry(5, 'Broken Texts', true),
  entry(-7, 'World of Warcraft', true, { bnet }),
];
const metadata = new Map<number, AppMetadata>([
  [1, meta(1, `[${COOP},${MULTI}]`, `[${ACTION}, 5001, 5002]`, true)],
  [2, meta(2, '[2]', `[${RPG}, 5001]`, false)],
  [3, meta(3, `[${COOP},${MULTI}, 2]`, `[${RPG}, 5002]`, true)],
  [5, meta(5, '[1, 2', '{"a": [19]}', null)],
]);
const index = indexEntries(games, metadata, parseMetadataLists(metadata));
const none: LibraryFilters = {
  installed: 'all',
  search: '',
  mode: 'all',
  categories: new Set(),
  genres: new Set(),
  tags: new Set(),
};

const shown = (change: Partial<LibraryFilters>) =>
  games.filter(filterPredicate({ ...none, ...change }, index)).map((g) => g.app_id);

describe('filter predicate', () => {
  it.each<[string, Partial<LibraryFilters>, number[]]>([
    ['nothing chosen shows everything', {}, [1, 2, 3, 4, 5, -7]],
    ['installed only', { installed: 'installed' }, [1, 3, 5, -7]],
    ['not installed only', { installed: 'not_installed' }, [2, 4]],
    ['search trimmed and case-blind', { search: '  portal ' }, [1]],
    ['search never looks at launchers', { search: 'battle.net' }, []],
    ['search with installed', { search: 'a', installed: 'not_installed' }, [2, 4]],
    ['multiplayer mode needs a known multiplayer status', { mode: 'multiplayer' }, [1, 3, -7]],
    ['categories: all must match', { categories: new Set([COOP, 2]) }, [3]],
    ['genres: any may match', { genres: new Set([ACTION, RPG]) }, [1, 2, 3]],
    ['tags: all must match', { tags: new Set([5001, 5002]) }, [1]],
    ['a genre adds to the tags', { tags: new Set([5001]), genres: new Set([RPG]) }, [2]],
    [
      'every filter at once',
      {
        installed: 'installed',
        search: 'valley',
        mode: 'multiplayer',
        categories: new Set([COOP]),
        genres: new Set([RPG]),
        tags: new Set([5002]),
      },
      [3],
    ],
  ])('%s', (_case, change, expected) => {
    expect(shown(change)).toEqual(expected);
  });

  // The view skips the predicate while no filter is active, so each filter must count as active.
  it.each<[string, Partial<LibraryFilters>, boolean]>([
    ['nothing chosen', {}, false],
    ['a blank search', { search: '   ' }, false],
    ['a search', { search: 'x' }, true],
    ['installed only', { installed: 'installed' }, true],
    ['not installed only', { installed: 'not_installed' }, true],
    ['multiplayer mode', { mode: 'multiplayer' }, true],
    ['a category', { categories: new Set([MULTI]) }, true],
    ['a genre', { genres: new Set([ACTION]) }, true],
    ['a tag', { tags: new Set([5001]) }, true],
  ])('%s: active %s', (_case, change, active) => {
    expect(filtersActive({ ...none, ...change })).toBe(active);
    if (!active) expect(shown(change)).toEqual(games.map((g) => g.app_id));
  });

  it.each<[string, Partial<LibraryFilters>]>([
    ['a category', { categories: new Set([MULTI]) }],
    ['a genre', { genres: new Set([ACTION]) }],
    ['a tag', { tags: new Set([5001]) }],
  ])('with %s selected, Battle.net games and games without metadata never show', (_case, change) => {
    const ids = shown(change);
    expect(ids).not.toContain(-7);
    expect(ids).not.toContain(4);
    expect(ids).not.toContain(5);
  });
});

describe('counts and lists', () => {
  const counts = countIds(games, index);

  it('count over the whole library, ignoring broken id texts and Battle.net games', () => {
    expect(Object.fromEntries(counts.categories)).toEqual({ [COOP]: 2, [MULTI]: 2, 2: 2 });
    expect(Object.fromEntries(counts.tags)).toEqual({ [ACTION]: 1, [RPG]: 2, 5001: 2, 5002: 2 });
  });

  it('the Filters panel leaves out zero counts and empty groups, genres first', () => {
    expect(filterGroups(counts, 'Genre')).toEqual([
      {
        kind: 'genre',
        label: 'Genre',
        options: [
          { id: ACTION, label: 'Action', count: 1 },
          { id: RPG, label: 'RPG', count: 2 },
        ],
      },
      {
        kind: 'category',
        label: 'Players',
        options: [
          { id: 2, label: 'Single-player', count: 2 },
          { id: MULTI, label: 'Multi-player', count: 2 },
          { id: COOP, label: 'Co-op', count: 2 },
        ],
      },
    ]);
    expect(filterGroups({ categories: new Map(), tags: new Map([[5001, 3]]) }, 'Genre')).toEqual([]);
  });

  const names = new Map([
    [5001, 'Roguelike'],
    [5002, 'Cozy'],
    [5003, 'Unused'],
    [ACTION, 'Action'],
    [5004, 'Atmospheric'],
  ]);
  const tagCounts = new Map([
    [5001, 2],
    [5002, 2],
    [ACTION, 9],
    [5004, 3],
    [5005, 7],
  ]);

  it.each<[string, string, string[]]>([
    ['by count, then by name; no genre, no unnamed tag', '', ['Atmospheric', 'Cozy', 'Roguelike']],
    ['search trimmed and lower-cased', ' ROGUE ', ['Roguelike']],
    ['a search that matches nothing', 'zzz', []],
  ])('tag list %s', (_case, search, expected) => {
    expect(tagList(tagCounts, names, search).map((t) => t.label)).toEqual(expected);
  });

  it.each<[string, Map<number, number>, Map<number, string>, boolean]>([
    ['no tag map yet', tagCounts, new Map(), true],
    ['no game has a tag', new Map(), names, true],
    ['both present', tagCounts, names, false],
  ])('tags loading text: %s', (_case, countsIn, namesIn, loading) => {
    expect(tagsStillLoading(countsIn, namesIn)).toBe(loading);
  });
});
