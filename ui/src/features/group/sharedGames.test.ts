import { describe, expect, it } from 'vitest';
import type { MultiplayerStatus } from '../../data/library/games';
import { sharedGame } from '../../testing/groupFixtures';
import { nextSort, passesFilters, sortSharedGames, tablePlaytime, visibleMembers, type TableSort } from './sharedGames';

const all = sharedGame(1, 'All', ['a', 'b', 'c'], { all_members_own: true });
const two = sharedGame(2, 'Two', ['a', 'b']);
const one = sharedGame(3, 'One', ['a']);

describe('shared-games filter', () => {
  it.each<[string, typeof all, 'all' | 'some', 'all' | 'multiplayer', MultiplayerStatus, boolean]>([
    ['all members own, filter all', all, 'all', 'all', 'single_player', true],
    ['some own, filter all', two, 'all', 'all', 'multiplayer', false],
    ['two owners, filter some', two, 'some', 'all', 'single_player', true],
    ['everyone owns, filter some', all, 'some', 'all', 'multiplayer', false],
    ['one owner, filter some', one, 'some', 'all', 'multiplayer', false],
    ['multiplayer game, multiplayer filter', all, 'all', 'multiplayer', 'multiplayer', true],
    ['unknown status, multiplayer filter', all, 'all', 'multiplayer', 'unknown', false],
    ['single player, multiplayer filter', two, 'some', 'multiplayer', 'single_player', false],
  ])('%s', (_name, game, ownership, multiplayer, status, shown) => {
    expect(passesFilters(game, ownership, multiplayer, status)).toBe(shown);
  });
});

describe('shared-games sort', () => {
  const games = [
    sharedGame(1, 'beta', [], { installed_count: 2, total_playtime_minutes: 5 }),
    sharedGame(2, 'Alpha', [], { installed_count: 1, total_playtime_minutes: 5 }),
    sharedGame(3, 'Game 10', [], { installed_count: 2, total_playtime_minutes: 9 }),
    sharedGame(4, 'Game 9', [], { installed_count: 1, total_playtime_minutes: 1 }),
    sharedGame(5, 'ALPHA', [], { installed_count: 2, total_playtime_minutes: 5 }),
  ];
  const ids = (sort: TableSort) => sortSharedGames(games, sort).map((g) => g.app_id);

  it('starts by name ascending; number columns start descending; the current column turns round', () => {
    let sort: TableSort = { column: 'name', ascending: true };
    sort = nextSort(sort, 'installed');
    expect(sort).toEqual({ column: 'installed', ascending: false });
    expect(nextSort(sort, 'installed')).toEqual({ column: 'installed', ascending: true });
    expect(nextSort(sort, 'playtime')).toEqual({ column: 'playtime', ascending: false });
    expect(nextSort({ column: 'playtime', ascending: false }, 'name')).toEqual({ column: 'name', ascending: true });
    expect(nextSort({ column: 'name', ascending: true }, 'name')).toEqual({ column: 'name', ascending: false });
  });

  it('orders names case-blind by collation, not by digits as numbers, ties in report order both ways', () => {
    // "alpha" twice (ids 2 and 5) stays 2 before 5 in both directions; "game 10" sorts before "game 9".
    expect(ids({ column: 'name', ascending: true })).toEqual([2, 5, 1, 3, 4]);
    expect(ids({ column: 'name', ascending: false })).toEqual([4, 3, 1, 2, 5]);
  });

  it('orders number columns with ties in report order both ways', () => {
    expect(ids({ column: 'installed', ascending: false })).toEqual([1, 3, 5, 2, 4]);
    expect(ids({ column: 'installed', ascending: true })).toEqual([2, 4, 1, 3, 5]);
    expect(ids({ column: 'playtime', ascending: false })).toEqual([3, 1, 2, 5, 4]);
  });
});

describe('table playtime', () => {
  it.each([
    [0, '\u2014'],
    [59, '59m'],
    [60, '1.0h'],
    [599, '10.0h'],
    [600, '10h'],
  ])('%i minutes read %s', (minutes, shown) => {
    expect(tablePlaytime(minutes)).toBe(shown);
  });
});

describe('visible members', () => {
  it('is the host then the members whose libraries are public, empty without a user', () => {
    const user = { steam_id: 'h', persona_name: 'Host', avatar_url: 'x', game_details_private: false, created_at: 1 };
    const members = ['m1', 'm2', 'm3'].map((id) => ({ steam_id: id, persona_name: id, avatar_url: '', added_at: 1 }));
    expect(visibleMembers(user, members, ['m2']).map((m) => m.steamId)).toEqual(['h', 'm1', 'm3']);
    expect(visibleMembers(null, members, [])).toEqual([]);
  });
});
