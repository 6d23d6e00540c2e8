import { describe, expect, it } from 'vitest';
import type { MachinesResult } from '../../data/account/types';
import type { InstalledGame } from '../../data/library/types';
import { gameNames, machineSummaries, platformLabel, statsFigures, syncAgeText } from './statsFigures';
import { installedGame } from '../../testing/builders';

const NOW = 1_760_000_000;
const DAY = 86400;

const game = (app_id: number, extra: Partial<InstalledGame>) =>
  installedGame(app_id, { name: `G${app_id}`, size_bytes: null, ...extra });

describe('figures', () => {
  it('counts and sums fully installed games; a partial install is only in the recent list', () => {
    const figures = statsFigures(
      [
        game(1, { size_bytes: 2 * 1073741824, last_played: NOW - 2 * DAY }),
        game(2, { fully_installed: false, size_bytes: 5 * 1073741824, last_played: NOW - 20 * DAY }),
        game(3, { size_bytes: null, last_played: NOW - 1 * DAY }),
        game(4, { size_bytes: 1073741824, last_played: null }),
      ],
      NOW,
    );
    expect(figures.installedCount).toBe(3);
    expect(figures.onDisk).toBe('3.0 GB');
    expect(figures.recent.map((g) => g.app_id)).toEqual([3, 1, 2]);
  });

  it.each([
    ['exactly 30 days', NOW - 30 * DAY, [7]],
    ['one second more', NOW - 30 * DAY - 1, []],
  ])('the 30-day boundary: %s', (_case, lastPlayed, expected) => {
    expect(statsFigures([game(7, { last_played: lastPlayed })], NOW).recent.map((g) => g.app_id)).toEqual(expected);
  });

  it('shows a dash on disk when no size is known', () => {
    expect(statsFigures([game(1, {}), game(2, {})], NOW).onDisk).toBe('—');
  });
});

describe('machines', () => {
  const result: MachinesResult = {
    this_client_id: 'b',
    machines: [
      { client_id: 'a', machine_name: 'Empty', platform: 'windows', updated_at: 1, games: [] },
      {
        client_id: 'b',
        machine_name: 'Tie',
        platform: 'linux',
        updated_at: 1,
        games: [
          { app_id: 5, last_played: 50 },
          { app_id: 6, last_played: 50 },
        ],
      },
      {
        client_id: 'c',
        machine_name: 'Newest',
        platform: 'macos',
        updated_at: 1,
        games: [
          { app_id: 7, last_played: 10 },
          { app_id: 8, last_played: 90 },
        ],
      },
      { client_id: 'd', machine_name: 'Also empty', platform: 'steamos', updated_at: 1, games: [] },
    ],
  };

  it('takes each latest game (the first on a tie) and sorts newest first, stable, none as 0', () => {
    expect(machineSummaries(result).map((m) => [m.name, m.latest?.app_id ?? null, m.isThisMachine])).toEqual([
      ['Newest', 8, false],
      ['Tie', 5, true],
      ['Empty', null, false],
      ['Also empty', null, false],
    ]);
    expect(machineSummaries(undefined)).toEqual([]);
  });

  it.each([
    ['windows', 'Windows'],
    ['macos', 'macOS'],
    ['steamos', 'Steam Deck'],
    ['linux', null],
    ['toString', null],
  ])('platform %s has the label %s', (platform, label) => {
    expect(platformLabel(platform)).toBe(label);
  });

  it.each([
    [0, 'synced just now'],
    [3599, 'synced just now'],
    [3600, 'synced 1h ago'],
    [5400, 'synced 1h ago'],
    [86399, 'synced 23h ago'],
    [86400, 'synced 1d ago'],
    [50 * 3600, 'synced 2d ago'],
    [-500, 'synced just now'],
  ])('synced %i s ago reads "%s"', (elapsed, expected) => {
    expect(syncAgeText(NOW - elapsed, NOW)).toBe(expected);
  });

  it('names games from the library, overridden by non-empty installed names', () => {
    const nameOf = gameNames(
      [
        { app_id: 1, name: 'Owned', playtime_minutes: 0, icon_url: null, fetched_at: 1, last_played: null },
        { app_id: 2, name: 'Owned two', playtime_minutes: 0, icon_url: null, fetched_at: 1, last_played: null },
      ],
      [game(1, { name: 'Installed' }), game(2, { name: '' })],
    );
    expect([nameOf(1), nameOf(2), nameOf(3)]).toEqual(['Installed', 'Owned two', 'App 3']);
  });
});
