import { describe, expect, it } from 'vitest';
import type { AppMetadata, GameEntry } from '../../data/library/types';
import { placeMenu } from './PopupMenu';
import { detailsActions, detailsFacts, moreItems } from './DetailsScreen';
import { asTheme, buildPivots, loungePlaytime, nextSort, nextTheme, sortHint, themeLabel } from './pivots';
import { battlenetGame, gameEntry } from '../../testing/builders';

const game = (app_id: number, name: string, extra: Partial<GameEntry> = {}) => gameEntry(app_id, { name, ...extra });

const tagged = (app_id: number, tags: number[]): AppMetadata =>
  ({ app_id, tag_ids: JSON.stringify(tags) }) as AppMetadata;

const keysOf = (pivots: ReturnType<typeof buildPivots>) => pivots.map((p) => p.key);
const namesIn = (pivots: ReturnType<typeof buildPivots>, key: string) =>
  pivots.find((p) => p.key === key)?.games.map((g) => g.name);

describe('pivots', () => {
  const games = [
    game(3, 'Celeste', { installed: true, last_played: 300, playtime_minutes: 5 }),
    game(1, 'Anno', { last_played: 100, playtime_minutes: 50 }),
    game(2, 'Braid', { installed: true, playtime_minutes: 500 }),
  ];
  const metadata = new Map([
    [1, tagged(1, [9, 19])],
    [2, tagged(2, [19, 492])],
  ]);

  it('orders installed, recent, friends, all and the genres in table order, dropping empty ones', () => {
    const pivots = buildPivots(games, metadata, [{ app_id: 2, owned: true }], 'name');
    // Action (19) comes before Strategy (9) and Indie (492) in the genre table.
    expect(keysOf(pivots)).toEqual(['installed', 'recent', 'friends', 'all', 'genre:19', 'genre:9', 'genre:492']);
    expect(namesIn(pivots, 'installed')).toEqual(['Braid', 'Celeste']);
    expect(namesIn(pivots, 'all')).toEqual(['Anno', 'Braid', 'Celeste']);
    expect(namesIn(pivots, 'genre:19')).toEqual(['Anno', 'Braid']);
    expect(pivots.find((p) => p.key === 'genre:19')?.label).toBe('Action');
  });

  it('the current sort orders every list but "Recently played", which keeps last played', () => {
    const pivots = buildPivots(games, metadata, undefined, 'playtime');
    expect(namesIn(pivots, 'all')).toEqual(['Braid', 'Anno', 'Celeste']);
    expect(namesIn(pivots, 'recent')).toEqual(['Celeste', 'Anno']);
  });

  it('"Recently played" holds the newest 30 of the games with a last played', () => {
    const many = Array.from({ length: 31 }, (_, i) => game(100 + i, `G${i}`, { last_played: 1000 + i }));
    const recent = buildPivots([...many, game(1, 'Never')], new Map(), undefined, 'name').find(
      (p) => p.key === 'recent',
    )!;
    expect(recent.games).toHaveLength(30);
    expect(recent.games[0]!.name).toBe('G30');
    expect(recent.games.some((g) => g.name === 'G0' || g.name === 'Never')).toBe(false);
  });

  it('"Friends are playing" keeps owned library games in report order, and is absent when empty', () => {
    const report = [
      { app_id: 3, owned: true },
      { app_id: 999, owned: true },
      { app_id: 1, owned: false },
      { app_id: 2, owned: true },
    ];
    expect(namesIn(buildPivots(games, metadata, report, 'name'), 'friends')).toEqual(['Celeste', 'Braid']);
    expect(keysOf(buildPivots(games, metadata, [{ app_id: 1, owned: false }], 'name'))).not.toContain('friends');
  });

  it('an empty library still has installed, recent and all', () => {
    expect(keysOf(buildPivots([], new Map(), [], 'name'))).toEqual(['installed', 'recent', 'all']);
  });
});

describe('texts and cycles', () => {
  it.each([
    [0, 'Never played'],
    [1, '1 minutes'],
    [59, '59 minutes'],
    [60, '1.0 hours'],
    [90, '1.5 hours'],
    [599, '10.0 hours'],
    [600, '10 hours'],
    [6029, '100 hours'],
  ])('playtime %i min → %s', (minutes, shown) => {
    expect(loungePlaytime(minutes)).toBe(shown);
  });

  it('sort cycles name → last played → playtime → name; an unknown key reads "Name"', () => {
    expect([nextSort('name'), nextSort('last_played'), nextSort('playtime')]).toEqual([
      'last_played',
      'playtime',
      'name',
    ]);
    expect([sortHint('last_played'), sortHint('bogus')]).toEqual(['Sort: Last played', 'Sort: Name']);
  });

  it('theme cycles in table order; a stored value outside the table is the grid', () => {
    expect(['grid', 'mediabar', 'shelf', 'bookshelf'].map(nextTheme)).toEqual([
      'mediabar',
      'shelf',
      'bookshelf',
      'grid',
    ]);
    expect([asTheme('neon'), nextTheme('neon'), themeLabel('neon'), themeLabel('shelf')]).toEqual([
      'grid',
      'mediabar',
      'Grid',
      'Game shelf',
    ]);
  });

  it.each([
    ['inside', 100, 100, { left: 100, top: 100 }],
    ['past the right and bottom edges', 950, 780, { left: 1000 - 200 - 8, top: 800 - 150 - 8 }],
    ['at the top-left corner', 0, 2, { left: 8, top: 8 }],
  ])('the pointer menu %s stays 8 px inside', (_name, x, y, expected) => {
    expect(placeMenu(x, y, 200, 150, 1000, 800)).toEqual(expected);
  });
});

describe('details per game', () => {
  const bnet = battlenetGame('ow', 'Overwatch', { multiplayer: true });
  it.each([
    [
      'installed Steam game',
      game(1, 'A', { installed: true }),
      false,
      ['play', 'more', 'back'],
      ['details', 'controller', 'news', 'uninstall'],
      ['Open in Steam', 'Controller layout', 'Patch notes', 'Uninstall\u2026'],
    ],
    [
      'Steam game not installed',
      game(1, 'A'),
      false,
      ['install', 'more', 'back'],
      ['details', 'controller', 'news'],
      ['Open in Steam', 'Controller layout', 'Patch notes'],
    ],
    [
      'Battle.net game',
      game(-5, 'Overwatch', { installed: true, bnet }),
      false,
      ['play', 'more', 'back'],
      ['details'],
      ['Open in Battle.net'],
    ],
    [
      'Battle.net game with an update',
      game(-5, 'Overwatch', { installed: true, bnet }),
      true,
      ['play', 'more', 'back'],
      ['details'],
      ['Update in Battle.net'],
    ],
  ])('%s', (_name, entry, pending, actions, moreKeys, moreLabels) => {
    expect(detailsActions(entry).map((a) => a.key)).toEqual(actions);
    expect(moreItems(entry, pending).map((i) => i.key)).toEqual(moreKeys);
    expect(moreItems(entry, pending).map((i) => i.label)).toEqual(moreLabels);
  });

  it('facts: launcher or playtime, last played when known, size when known', () => {
    const now = Date.UTC(2026, 5, 10, 12);
    const steam = game(1, 'A', { playtime_minutes: 90, last_played: now / 1000 - 86400, size_bytes: 3 * 1073741824 });
    expect(detailsFacts(steam, now).map(([k]) => k)).toEqual(['Playtime', 'Last played', 'On disk']);
    expect(detailsFacts(steam, now)[0]![1]).toBe('1.5 hours');
    expect(detailsFacts(game(-5, 'O', { bnet }), now)).toEqual([['Launcher', 'Battle.net']]);
  });
});
