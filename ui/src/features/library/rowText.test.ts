import { describe, expect, it } from 'vitest';
import type { GameEntry } from '../../data/library/types';
import { entryName, lowerDayText, rowDetail, tiltAngles, tiltTransform } from './rowText';
import { storeUrl } from '../../data/library/games';
import { battlenetGame } from '../../testing/builders';

// Noon local time (the suite runs in Europe/Berlin) on 2026-03-10.
const NOW = new Date(2026, 2, 10, 12, 0, 0).getTime();
const secondsAt = (day: number, hour = 9) => new Date(2026, 2, day, hour, 0, 0).getTime() / 1000;

describe('row texts', () => {
  it.each([
    ['today', secondsAt(10, 0), 'today'],
    ['yesterday late', secondsAt(9, 23), 'yesterday'],
    ['three days', secondsAt(7), '3 days ago'],
    ['later than now', secondsAt(11), 'today'],
  ])('"Last played" day text: %s', (_case, time, expected) => {
    expect(lowerDayText(time, NOW)).toBe(expected);
  });

  const steam: GameEntry = {
    app_id: 620,
    name: 'Portal 2',
    playtime_minutes: 90,
    icon_url: null,
    fetched_at: 1,
    last_played: secondsAt(9),
    installed: true,
    size_bytes: 2 * 1073741824,
  };
  const bnet = battlenetGame('wow', 'WoW', { multiplayer: true });

  it.each<[string, GameEntry, string]>([
    ['every part', steam, 'Steam · 1.5h played · Last played yesterday · 2.0 GB on disk'],
    ['never played, no size', { ...steam, playtime_minutes: 0, last_played: null, size_bytes: null }, 'Steam'],
    [
      'Battle.net has no playtime part',
      { ...steam, app_id: -2, bnet, size_bytes: null },
      'Battle.net · Last played yesterday',
    ],
  ])('detail line: %s', (_case, entry, expected) => {
    expect(rowDetail(entry, NOW)).toBe(expected);
  });

  it('names an empty name by its app id and builds the store address', () => {
    expect(entryName({ app_id: 42, name: '' })).toBe('App 42');
    expect(storeUrl(620)).toBe('https://store.steam.example/app/620/');
  });
});

describe('tilt', () => {
  const box = { left: 100, top: 200, width: 150, height: 225 };
  it.each([
    ['centre', 175, 312.5, '0.00', '0.00'],
    ['top left corner', 100, 200, '6.00', '-6.00'],
    ['bottom right corner', 250, 425, '-6.00', '6.00'],
    ['a third across, a tenth down', 150, 222.5, '4.80', '-2.00'],
    ['two decimals', 101, 201, '5.95', '-5.92'],
  ])('%s', (_case, x, y, rotateX, rotateY) => {
    expect(tiltAngles(x, y, box)).toEqual({ rotateX, rotateY });
  });

  it('is seen at 800 px and scaled by 1.04', () => {
    expect(tiltTransform(100, 200, box)).toBe('perspective(800px) rotateX(6.00deg) rotateY(-6.00deg) scale(1.04)');
  });
});
