import { describe, expect, it } from 'vitest';
import { friendsReport, playingFriend, playingGame } from '../../testing/groupFixtures';
import { groupTextFor } from '../../texts/group';
import {
  cardLabel,
  cardSize,
  cardTime,
  downloadText,
  hiddenNoticeLead,
  mergePresence,
  reportAge,
  statusLine,
} from './friendsReport';
import type { ReportDownload } from '../../data/group/types';

describe('card formats', () => {
  it.each([
    [45, '45m'],
    [60, '1h'],
    [90, '1.5h'],
    [599, '10h'],
    [600, '10h'],
    [751, '13h'],
  ])('fortnight time %i → %s', (minutes, shown) => {
    expect(cardTime(minutes)).toBe(shown);
  });

  it.each([
    [1_000_000_000, '1 GB'],
    [12_345_678_901, '12.3 GB'],
    [999_999_999, '1000 MB'],
    [250_400_000, '250 MB'],
    [1_000, '1 MB'],
  ])('size %i → %s', (bytes, shown) => {
    expect(cardSize(bytes)).toBe(shown);
  });

  const estimate = (status: ReportDownload['status'], size_source: ReportDownload['size_source']): ReportDownload => ({
    status,
    size_bytes: 2_500_000_000,
    estimate_seconds: 5400,
    size_source,
  });
  it.each<[ReportDownload | null, string]>([
    [null, ''],
    [estimate('size_unknown', 'crowd'), 'Size unknown'],
    [estimate('needs_speed_test', 'crowd'), '2.5 GB \u00b7 Test speed'],
    [estimate('needs_speed_test', 'requirement'), 'about 2.5 GB (listed requirement) \u00b7 Test speed'],
    [estimate('ready', 'crowd'), '~1h 30m'],
    [estimate('ready', 'requirement'), '~1h 30m, about 2.5 GB (listed requirement)'],
  ])('download text %#', (download, shown) => {
    expect(downloadText(download)).toBe(shown);
  });

  it('builds the status line from ownership, price and download', () => {
    const download = estimate('ready', 'crowd');
    const price = { price_cents: 1999, price_currency: 'EUR', discount_percent: 0, price_fetched_at: 1 };
    const game = (extra: object) => playingGame(1, 'G', [playingFriend(0)], { download, ...extra });
    expect(statusLine(game({ installed: true, update_pending: true, owned: true }))).toBe('Update \u00b7 ~1h 30m');
    expect(statusLine(game({ installed: true, owned: true }))).toBe('Installed');
    expect(statusLine(game({ owned: true }))).toBe('Owned \u00b7 ~1h 30m');
    expect(statusLine(game({ price }))).toBe('\u20ac19.99 \u00b7 ~1h 30m');
    expect(statusLine(game({ download: null }))).toBe('');
    expect(cardLabel(game({ download: null, minutes_2weeks: 90 }), 'G')).toBe('G: 1 friend \u00b7 1.5h this fortnight');
  });
});

describe('presence merge', () => {
  it('marks only friends present in this game and puts them first, the rest by fortnight minutes', () => {
    const report = friendsReport([
      playingGame(10, 'Ten', [
        playingFriend(0, { minutes_2weeks: 50, playing_now: true }),
        playingFriend(1, { minutes_2weeks: 10 }),
        playingFriend(2, { minutes_2weeks: 90 }),
        playingFriend(3, { minutes_2weeks: 10 }),
      ]),
      playingGame(20, 'Twenty', [playingFriend(1, { minutes_2weeks: 5 })]),
    ]);
    // Friend 0 is in another game now; friend 3 is in game 10.
    const merged = mergePresence(report, [
      { steam_id: playingFriend(0).steam_id, app_id: 20 },
      { steam_id: playingFriend(3).steam_id, app_id: 10 },
    ]);
    const ten = merged.games[0]!.friends;
    expect(ten.map((f) => [f.persona_name, f.playing_now])).toEqual([
      ['\u00c9mile', true],
      ['Dana', false],
      ['Bea', false],
      ['cyrus', false],
    ]);
    expect(merged.games[1]!.friends[0]!.playing_now).toBe(false);
    expect(report.games[0]!.friends[0]!.playing_now).toBe(true);
  });
});

describe('notices', () => {
  it.each([
    [
      { count: 1, names: [] },
      '1 friend isn\u2019t shown because their game details are private. Ask them to set Game Details to ',
    ],
    [
      { count: 2, names: ['Bo', 'Cy'] },
      '2 friends aren\u2019t shown because their game details are private (Bo, Cy). Ask them to set Game Details to ',
    ],
  ])('hidden friends %#', (hidden, shown) => {
    expect(hiddenNoticeLead(hidden)).toBe(shown);
  });

  it('gives the report age in minutes below an hour, else in hours', () => {
    const now = 1_700_000_000_000;
    expect(reportAge(now / 1000 - 59 * 60, now)).toBe('59m ago');
    expect(reportAge(now / 1000 - 60 * 60, now)).toBe('1h ago');
    expect(reportAge(now / 1000 + 300, now)).toBe('0m ago');
  });

  it('maps add failures, unknown codes to "Error: " and the code', () => {
    expect(
      [
        'group_full',
        'vanity_not_resolved',
        'self_add',
        'no_player',
        'invalid_api_key',
        'network_error',
        'rate_limited',
        'toString',
      ].map(groupTextFor.addError),
    ).toEqual([
      'Your group is already at 16 members.',
      "We couldn't find a Steam user with that vanity URL.",
      "You can't add yourself to your own group.",
      'Steam returned no profile for that SteamID.',
      'Your Steam API key was rejected.',
      'Could not reach Steam.',
      'Error: rate_limited',
      'Error: toString',
    ]);
  });
});
