import { describe, expect, it } from 'vitest';
import {
  coverCandidates,
  entryFacts,
  headerArt,
  heroArt,
  mergeGameList,
  parseIdList,
  pendingUpdateCount,
  pseudoAppId,
  sortGames,
  steamArtUrl,
} from './games';
import type { BattlenetGame, InstalledGame, LibraryGame } from './types';
import { appMetadata, battlenetGame, installedGame } from '../../testing/builders';

function fnv1aBytes(text: string): number {
  let h = 2166136261n;
  for (const byte of new TextEncoder().encode(text)) {
    h = ((h ^ BigInt(byte)) * 16777619n) % 4294967296n;
  }
  return -(1 + Number(h % 1073741823n));
}

describe('pseudoAppId', () => {
  it.each([
    ['abc', -440920332],
    ['', -18652616],
  ])('%j gives %d', (uid, id) => {
    expect(pseudoAppId(uid)).toBe(id);
  });

  it('equals FNV-1a over the bytes for ASCII uids, and stays in range for any uid', () => {
    for (const uid of ['wow', 'Pro_2024', 'hs_beta', 'fenris']) {
      expect(pseudoAppId(uid)).toBe(fnv1aBytes(uid));
    }
    for (const uid of ['\u00e9t\u00e9', '\ud83c\udfae', 'x'.repeat(500)]) {
      const id = pseudoAppId(uid);
      expect(Number.isInteger(id) && id <= -1 && id >= -1073741823).toBe(true);
    }
  });

  it('hashes UTF-16 code units, not UTF-8 bytes', () => {
    expect(pseudoAppId('\u00e9')).not.toBe(fnv1aBytes('\u00e9'));
  });
});

const lib = (app_id: number, name: string, extra: Partial<LibraryGame> = {}): LibraryGame => ({
  app_id,
  name,
  playtime_minutes: 0,
  icon_url: null,
  fetched_at: 100,
  last_played: null,
  ...extra,
});
const inst = (app_id: number, extra: Partial<InstalledGame> = {}) =>
  installedGame(app_id, { size_bytes: 1000, ...extra });
const bnet = (uid: string, extra: Partial<BattlenetGame> = {}) =>
  battlenetGame(uid, uid.toUpperCase(), { last_played: 50, cover_url: `https://art.example/${uid}.jpg`, ...extra });

describe('merged game list', () => {
  it('joins install facts onto the library, keeps its order, appends Battle.net, drops unlisted installs', () => {
    const list = mergeGameList(
      [lib(20, 'B', { last_played: 500 }), lib(10, 'A', { last_played: 100 }), lib(30, 'C')],
      [
        inst(10, { last_played: 300, size_bytes: 7 }),
        inst(20, { last_played: 200 }),
        inst(30, { fully_installed: false, last_played: 900 }),
        inst(99),
      ],
      [bnet('wow')],
    );
    expect(list.map((e) => [e.app_id, e.installed, e.size_bytes, e.last_played])).toEqual([
      [20, true, 1000, 500],
      [10, true, 7, 300],
      [30, false, null, null],
      [pseudoAppId('wow'), true, null, 50],
    ]);
    expect(list[3]).toMatchObject({ name: 'WOW', playtime_minutes: 0, icon_url: null, fetched_at: 0 });
    expect(list[3]?.bnet?.uid).toBe('wow');
  });

  it('holds only the Battle.net entries until the library has loaded', () => {
    expect(mergeGameList(undefined, [inst(10)], [bnet('d3')]).map((e) => e.name)).toEqual(['D3']);
  });

  it('counts pending updates from fully installed Steam games (bit 2) and Battle.net flags', () => {
    const installed = [inst(1, { state_flags: 6 }), inst(2, { state_flags: 2, fully_installed: false }), inst(3)];
    expect(pendingUpdateCount(installed, [bnet('a', { update_pending: true }), bnet('b')])).toBe(2);
    expect(pendingUpdateCount(undefined, undefined)).toBe(0);
  });
});

describe('entry facts', () => {
  const meta = appMetadata;

  it.each([
    ['Battle.net single player never reads unknown', { bnet: { multiplayer: false } }, undefined, 'single_player'],
    ['Battle.net multiplayer', { bnet: { multiplayer: true } }, undefined, 'multiplayer'],
    ['Steam without a record', {}, undefined, 'unknown'],
    ['Steam with undetermined flag', {}, meta(10), 'unknown'],
    ['Steam multiplayer', {}, meta(10, { is_multiplayer: true }), 'multiplayer'],
    ['Steam single player', {}, meta(10, { is_multiplayer: false }), 'single_player'],
  ])('%s', (_case, shape, record, status) => {
    const base = mergeGameList([lib(10, 'X')], [inst(10, { state_flags: 6 })], [])[0]!;
    const entry = 'bnet' in shape ? { ...base, bnet: bnet('x', shape.bnet) } : base;
    const metadata = new Map(record ? [[10, record]] : []);
    const facts = entryFacts(entry, metadata, new Set([10]));
    expect(facts.status).toBe(status);
    expect(facts.pendingUpdate).toBe(!('bnet' in shape));
  });

  it.each([
    [null, []],
    ['not json', []],
    ['{"a":1}', []],
    ['[1,"2",3.5,null]', [1, 3.5]],
  ])('parseIdList(%j)', (input, ids) => {
    expect(parseIdList(input)).toEqual(ids);
  });
});

describe('art rules', () => {
  it('tries the Steam cover, the CDN portrait files, the header, then header.jpg; skips empty entries', () => {
    expect(coverCandidates(570, { cover_url: '', header_url: 'h.jpg' })).toEqual([
      steamArtUrl(570, 'library_600x900_2x.jpg'),
      steamArtUrl(570, 'library_600x900.jpg'),
      steamArtUrl(570, 'library_capsule_2x.jpg'),
      steamArtUrl(570, 'library_capsule.jpg'),
      steamArtUrl(570, 'capsule_616x353.jpg'),
      'h.jpg',
      steamArtUrl(570, 'header.jpg'),
    ]);
    expect(coverCandidates(-5, { cover_url: 'c.jpg', header_url: null })).toEqual(['c.jpg']);
  });

  it.each([
    [570, { header_url: 'h', hero_url: 'x' }, 'h', 'x'],
    [570, null, steamArtUrl(570, 'header.jpg'), steamArtUrl(570, 'library_hero.jpg')],
    [-5, { cover_url: 'c' }, 'c', 'c'],
    [-5, null, '', ''],
  ])('header and hero of %d', (id, art, header, hero) => {
    expect(headerArt(id, art)).toBe(header);
    expect(heroArt(id, art)).toBe(hero);
  });
});

describe('sorting', () => {
  const games = [
    lib(1, 'Game 10', { last_played: null, playtime_minutes: 5 }),
    lib(2, 'game 2', { last_played: 300, playtime_minutes: 5 }),
    lib(3, 'Élan', { last_played: null, playtime_minutes: 50 }),
    lib(4, 'elan', { last_played: 300, playtime_minutes: 0 }),
    lib(5, 'Alpha', { last_played: 100, playtime_minutes: 5 }),
  ];
  const ids = (list: LibraryGame[]) => list.map((g) => g.app_id);

  it.each([
    ['name: numeric runs, accents and case ignored, ties keep list order', 'name', [5, 3, 4, 2, 1]],
    ['last_played: newest first, never played last, ties by name', 'last_played', [4, 2, 5, 3, 1]],
    ['playtime: most first, ties by name', 'playtime', [3, 5, 2, 1, 4]],
  ] as const)('%s', (_case, sort, expected) => {
    const before = ids(games);
    expect(ids(sortGames(games, sort))).toEqual(expected);
    expect(ids(games)).toEqual(before);
  });
});
