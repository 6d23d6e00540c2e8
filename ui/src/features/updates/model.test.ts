import { describe, expect, it } from 'vitest';
import { pendingUpdateCount, pseudoAppId } from '../../data/library/games';
import type { InstalledGame } from '../../data/library/types';
import { battlenetGame, battlenetUpdate, downloadItem, downloadOverview, steamUpdate } from '../../testing/builders';
import { actionFor, mergeDownloads, pendingEntries, updateAllIds, type UpdateEntry } from './model';
import { type DownloadItem, type DownloadOverview } from '../../data/updates/types';

const GIB = 1073741824;

describe('pending list', () => {
  it.each([
    ['flags 6, fully installed', { state_flags: 6 }, true],
    ['flags 4 (installed, no update)', { state_flags: 4 }, false],
    ['flags 6 but not fully installed', { state_flags: 6, fully_installed: false }, false],
    ['flags 1030 (update bit among others)', { state_flags: 1030 }, true],
  ] as Array<[string, Partial<InstalledGame>, boolean]>)('%s → listed %s', (_c, extra, listed) => {
    const installed = [steamUpdate(10, 'Game', extra)];
    expect(pendingEntries(installed, []).length).toBe(listed ? 1 : 0);
    expect(pendingUpdateCount(installed, [])).toBe(listed ? 1 : 0);
  });

  it.each([
    [
      'no size reported',
      { bytes_to_download: null },
      { totalBytes: null, downloadedBytes: 0, remainingBytes: null, state: 'pending' },
    ],
    [
      'size 0 counts as none',
      { bytes_to_download: 0, bytes_downloaded: 5 },
      { totalBytes: null, downloadedBytes: 0, remainingBytes: null, state: 'pending' },
    ],
    [
      'nothing fetched yet',
      { bytes_to_download: 100 },
      { totalBytes: 100, downloadedBytes: 0, remainingBytes: 100, state: 'pending' },
    ],
    [
      'partly fetched',
      { bytes_to_download: 100, bytes_downloaded: 40 },
      { totalBytes: 100, downloadedBytes: 40, remainingBytes: 60, state: 'started' },
    ],
    [
      'fetched above the total is clamped',
      { bytes_to_download: 100, bytes_downloaded: 140 },
      { totalBytes: 100, downloadedBytes: 100, remainingBytes: 0, state: 'started' },
    ],
  ] as Array<[string, Partial<InstalledGame>, Partial<UpdateEntry>]>)(
    'Steam entry sizes: %s',
    (_c, extra, expected) => {
      const [entry] = pendingEntries([steamUpdate(10, 'Game', extra)], []);
      expect(entry).toMatchObject({
        ...expected,
        launcher: 'steam',
        queueIndex: -1,
        speed: null,
        percent: null,
        etaSeconds: null,
        phase: null,
      });
    },
  );

  it('names a nameless Steam game by its id, and lists Battle.net games with update_pending under their pseudo id', () => {
    const wow = battlenetUpdate('wow', 'World of Warcraft');
    const entries = pendingEntries([steamUpdate(42, '')], [wow, battlenetGame('d4', 'Diablo IV')]);
    expect(entries.map((e) => [e.name, e.appId, e.launcher])).toEqual([
      ['App 42', 42, 'steam'],
      ['World of Warcraft', pseudoAppId('wow'), 'battlenet'],
    ]);
    expect(entries[1]).toMatchObject({
      totalBytes: null,
      remainingBytes: null,
      downloadedBytes: 0,
      state: 'pending',
      bnet: wow,
    });
  });

  it('sorts started entries first, then by name without regard to case or accents, digits as text', () => {
    const installed = [
      steamUpdate(1, 'zeta'),
      steamUpdate(2, 'Game 10'),
      steamUpdate(3, 'Éclair'),
      steamUpdate(4, 'Game 9'),
      steamUpdate(5, 'omega', { bytes_to_download: 10, bytes_downloaded: 1 }),
      steamUpdate(6, 'alpha'),
    ];
    const names = pendingEntries(installed, [battlenetUpdate('ow', 'Overwatch')]).map((e) => e.name);
    expect(names).toEqual(['omega', 'alpha', 'Éclair', 'Game 10', 'Game 9', 'Overwatch', 'zeta']);
  });

  it('lists a game that appears twice once, so the list and the badge count agree', () => {
    const installed = [steamUpdate(7, 'Twice'), steamUpdate(7, 'Twice'), steamUpdate(8, 'Other', { state_flags: 4 })];
    const battlenet = [battlenetUpdate('a', 'A'), battlenetGame('b', 'B')];
    expect(pendingEntries(installed, battlenet).length).toBe(pendingUpdateCount(installed, battlenet));
    expect(pendingEntries(installed, battlenet).length).toBe(2);
  });
});

/** One Steam entry of 10 GiB with 1 GiB fetched, merged with one item and an overview. */
function mergeOne(
  item: Partial<DownloadItem> | null,
  ov: Partial<DownloadOverview> = {},
  installed: Partial<InstalledGame> = {},
) {
  const entries = pendingEntries(
    [steamUpdate(10, 'Game', { bytes_to_download: 10 * GIB, bytes_downloaded: GIB, ...installed })],
    [],
  );
  const items = item ? [downloadItem(10, item)] : [];
  return mergeDownloads(entries, { overview: downloadOverview(ov), items }, true)[0]!;
}

describe('merge with the download queue', () => {
  const counted = {
    appId: 10,
    phase: 'Downloading',
    percent: 30,
    networkBytesPerSecond: 5_000_000,
    discBytesPerSecond: 7_000_000,
    etaSeconds: 90,
  };

  it.each([
    ['started without an item becomes paused', null, {}, { state: 'paused', queueIndex: -1 }],
    [
      'item with totalBytes 0 keeps the entry sizes',
      { totalBytes: 0, downloadedBytes: 5 },
      {},
      { totalBytes: 10 * GIB, downloadedBytes: GIB, remainingBytes: 9 * GIB },
    ],
    [
      'item sizes replace the entry sizes',
      { totalBytes: 2000, downloadedBytes: 500 },
      {},
      { totalBytes: 2000, downloadedBytes: 500, remainingBytes: 1500 },
    ],
    [
      'item downloaded above its total leaves 0',
      { totalBytes: 2000, downloadedBytes: 2500 },
      {},
      { remainingBytes: 0 },
    ],
    [
      'active, not paused → downloading with the counted overview',
      { active: true, queueIndex: 0, percent: 20, etaSeconds: 500 },
      counted,
      { state: 'downloading', phase: 'Downloading', percent: 30, speed: 5_000_000, etaSeconds: 90, queueIndex: 0 },
    ],
    [
      'downloading without a counted overview',
      { active: true, queueIndex: 0, percent: 20, etaSeconds: 500 },
      { ...counted, appId: 11 },
      { state: 'downloading', phase: 'Downloading', percent: 20, speed: null, etaSeconds: 500 },
    ],
    [
      'an overview in phase None does not count',
      { active: true, percent: 20 },
      { ...counted, phase: 'None' },
      { state: 'downloading', phase: 'Downloading', percent: 20, speed: null },
    ],
    [
      'a disc phase takes the disc rate',
      { active: true },
      { ...counted, phase: 'Verifying' },
      { state: 'downloading', phase: 'Verifying', speed: 7_000_000 },
    ],
    ['a zero rate drops the speed', { active: true }, { ...counted, networkBytesPerSecond: 0 }, { speed: null }],
    [
      'a null overview estimate falls back to the item',
      { active: true, etaSeconds: 500 },
      { ...counted, etaSeconds: null },
      { etaSeconds: 500 },
    ],
    ['percent 0 in both is none', { active: true }, { ...counted, percent: 0 }, { percent: null }],
    [
      'paused item',
      { paused: true, queueIndex: 0, etaSeconds: 5, percent: 10 },
      counted,
      { state: 'paused', phase: null, speed: null, etaSeconds: null, percent: 30 },
    ],
    ['active item under a paused overview', { active: true }, { ...counted, paused: true }, { state: 'paused' }],
    ['queued item', { queueIndex: 2 }, {}, { state: 'queued', queueIndex: 2 }],
    ['not queued, bytes fetched → paused', { totalBytes: 100, downloadedBytes: 5 }, {}, { state: 'paused' }],
    ['not queued, a percent → paused', { totalBytes: 100, percent: 3 }, {}, { state: 'paused' }],
    ['not queued, nothing fetched → pending', { totalBytes: 100 }, {}, { state: 'pending', percent: null }],
  ] as Array<[string, Partial<DownloadItem> | null, Partial<DownloadOverview>, Partial<UpdateEntry>]>)(
    '%s',
    (_c, item, ov, expected) => {
      expect(mergeOne(item, ov)).toMatchObject(expected);
    },
  );

  it('ignores completed items, lets a later item replace an earlier one, and leaves unknown apps and Battle.net alone', () => {
    const base = pendingEntries([steamUpdate(10, 'A'), steamUpdate(20, 'B')], [battlenetUpdate('ow', 'Overwatch')]);
    const merged = mergeDownloads(
      base,
      {
        overview: downloadOverview(),
        items: [
          downloadItem(10, { queueIndex: 0 }),
          downloadItem(10, { queueIndex: 3 }),
          downloadItem(20, { queueIndex: 1, completed: true }),
          downloadItem(99, { queueIndex: 0 }),
        ],
      },
      true,
    );
    expect(merged.map((e) => [e.name, e.state, e.queueIndex])).toEqual([
      ['A', 'queued', 3],
      ['B', 'pending', -1],
      ['Overwatch', 'pending', -1],
    ]);
    expect(merged.find((e) => e.launcher === 'battlenet')).toBe(base.find((e) => e.launcher === 'battlenet'));
  });

  it('changes nothing without a connection or an answer', () => {
    const base = pendingEntries([steamUpdate(10, 'A', { bytes_to_download: 10, bytes_downloaded: 2 })], []);
    const answer = { overview: downloadOverview(), items: [] };
    expect(mergeDownloads(base, answer, false)).toBe(base);
    expect(mergeDownloads(base, null, true)).toBe(base);
    expect(mergeDownloads(base, answer, true)[0]!.state).toBe('paused');
  });

  it('sorts the queue first by index, then started entries, then by name', () => {
    const base = pendingEntries(
      [
        steamUpdate(1, 'Alpha'),
        steamUpdate(2, 'Bravo', { bytes_to_download: 10, bytes_downloaded: 2 }),
        steamUpdate(3, 'Queued one'),
        steamUpdate(4, 'Downloading'),
        steamUpdate(5, 'aardvark'),
      ],
      [],
    );
    const merged = mergeDownloads(
      base,
      {
        overview: downloadOverview({ appId: 4, phase: 'Downloading' }),
        items: [downloadItem(3, { queueIndex: 1 }), downloadItem(4, { queueIndex: 0, active: true })],
      },
      true,
    );
    expect(merged.map((e) => e.name)).toEqual(['Downloading', 'Queued one', 'Bravo', 'aardvark', 'Alpha']);
  });
});

describe('actions', () => {
  const [steam] = pendingEntries([steamUpdate(10, 'S')], []);
  const [bnet] = pendingEntries([], [battlenetUpdate('ow', 'O')]);
  it.each([
    ['Battle.net, connected', bnet, true, 'open-battlenet'],
    ['Battle.net, not connected', bnet, false, 'open-battlenet'],
    ['Steam, not connected', steam, false, 'open-steam'],
    ['pending, connected', steam, true, 'update'],
    ['started, connected', { ...steam!, state: 'started' }, true, 'update'],
    ['paused, connected', { ...steam!, state: 'paused' }, true, 'update'],
    ['downloading, connected', { ...steam!, state: 'downloading' }, true, 'pause'],
    ['queued, connected', { ...steam!, state: 'queued' }, true, 'pause'],
    ['downloading, not connected', { ...steam!, state: 'downloading' }, false, 'open-steam'],
  ] as Array<[string, UpdateEntry, boolean, string]>)('%s → %s', (_c, entry, connected, action) => {
    expect(actionFor(entry, connected)).toBe(action);
  });

  it('update all takes every Steam entry whose action is update, in list order, only while connected', () => {
    const entries: UpdateEntry[] = [
      { ...steam!, appId: 3, state: 'paused' },
      { ...steam!, appId: 1, state: 'downloading' },
      bnet!,
      { ...steam!, appId: 2 },
      { ...steam!, appId: 5, state: 'queued' },
      { ...steam!, appId: 4, state: 'started' },
    ];
    expect(updateAllIds(entries, true)).toEqual([3, 2, 4]);
    expect(updateAllIds(entries, false)).toEqual([]);
  });
});
