// Runs in Europe/Berlin (the test script sets TZ): summer time ends on 2026-10-25 at 03:00.
import { describe, expect, it } from 'vitest';
import { fieldText, fieldTime, quickTime, relativeTime, sessionText, snapToQuarter, type QuickTime } from './pollTime';

const local = (text: string) => fieldTime(text)!;

describe('quick times', () => {
  it.each<[string, QuickTime, string]>([
    ['Monday 2026-10-12 20:52', 'now', '2026-10-12T21:00'],
    ['Monday 2026-10-12 20:45', 'now', '2026-10-12T21:00'],
    ['Monday 2026-10-12 20:52', 'hour', '2026-10-12T22:00'],
    ['Friday 2026-10-16 17:00', 'weekend', '2026-10-16T18:00'],
    ['Friday 2026-10-16 18:30', 'weekend', '2026-10-16T18:45'],
    ['Saturday 2026-10-17 11:11', 'weekend', '2026-10-17T11:30'],
    ['Sunday 2026-10-18 23:58', 'weekend', '2026-10-19T00:15'],
    ['Monday 2026-10-12 09:00', 'weekend', '2026-10-16T18:00'],
    ['Saturday 2026-10-24 22:00', 'tomorrow', '2026-10-25T19:00'],
    ['Saturday 2026-03-28 08:30', 'tomorrow', '2026-03-29T19:00'],
  ])('%s, %s → %s', (at, key, expected) => {
    const now = local(at.split(' ').slice(1).join('T'));
    expect(fieldText(quickTime(key, now))).toBe(expected);
  });

  it('sets "Tomorrow" on the calendar, not 24 hours on, across the change to winter time', () => {
    const now = local('2026-10-24T19:00');
    expect(quickTime('tomorrow', now) - now).toBe(25 * 3_600_000);
  });
});

describe('the time field', () => {
  it.each([
    ['2026-10-12T20:07', '2026-10-12T20:00'],
    ['2026-10-12T20:08', '2026-10-12T20:15'],
    ['2026-10-12T23:53', '2026-10-13T00:00'],
  ])('snaps %s to %s', (typed, snapped) => {
    expect(fieldText(snapToQuarter(local(typed)))).toBe(snapped);
  });

  it('rounds a half quarter up and reads only full local texts', () => {
    expect(snapToQuarter(450_000)).toBe(900_000);
    expect(snapToQuarter(449_999)).toBe(0);
    expect(fieldTime('')).toBeNull();
    expect(fieldTime('2026-10-12')).toBeNull();
    expect(new Date(local('2026-07-01T09:05')).getHours()).toBe(9);
  });

  it('formats session times once in the locale and gives nothing for none', () => {
    expect(sessionText(null)).toBe('');
    expect(sessionText(local('2026-10-16T18:00'))).toMatch(/Fri.*Oct.*16.*6:00|Fr.*16.*Okt.*18:00/);
  });
});

describe('relative time', () => {
  const ref = 1_800_000_000_000;
  it.each([
    [59, 'in 59m'],
    [60, 'in 1h'],
    [61, 'in 1h 1m'],
    [23 * 60 + 59, 'in 23h 59m'],
    [24 * 60, 'in 1d'],
    [60 * 60, 'in 3d'],
  ])('%i minutes ahead → %s', (minutes, shown) => {
    expect(relativeTime(ref + minutes * 60_000, ref)).toBe(shown);
  });

  it('is empty for no time or a time not ahead', () => {
    expect(relativeTime(null, ref)).toBe('');
    expect(relativeTime(ref, ref)).toBe('');
    expect(relativeTime(ref - 1, ref)).toBe('');
  });
});
