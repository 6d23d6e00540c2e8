import { describe, expect, it } from 'vitest';
import type { UpdateEntry } from './model';
import { entryLine, failureText, heading, speedText, summaryLine, timeEstimate, type FailedRun } from './texts';

const MIB = 1048576;
const GIB = 1073741824;

function entry(extra: Partial<UpdateEntry>): UpdateEntry {
  return {
    appId: 10,
    name: 'Game',
    launcher: 'steam',
    totalBytes: 3 * GIB,
    downloadedBytes: 0,
    remainingBytes: 3 * GIB,
    state: 'pending',
    speed: null,
    queueIndex: -1,
    percent: null,
    etaSeconds: null,
    phase: null,
    ...extra,
  };
}

describe('entry line', () => {
  it.each([
    ['3 GiB pending at a measured 100 Mbps', entry({}), 100, '3.0 GB · ~4m'],
    ['3 GiB pending without a speed test', entry({}), null, '3.0 GB'],
    ['a measured speed of 0 gives no estimate', entry({}), 0, '3.0 GB'],
    [
      'no size reported is the whole line',
      entry({ totalBytes: null, remainingBytes: null, state: 'queued', percent: 5 }),
      100,
      'size not reported',
    ],
    ['nothing left while pending', entry({ totalBytes: 10, downloadedBytes: 0, remainingBytes: 0 }), 100, 'under 1 MB'],
    [
      'started: left, and the progress from the sizes',
      entry({ totalBytes: 4 * GIB, downloadedBytes: GIB, remainingBytes: 3 * GIB, state: 'started' }),
      null,
      '3.0 GB left · 25%',
    ],
    [
      'paused with Steam percent',
      entry({ downloadedBytes: 5, state: 'paused', percent: 40 }),
      null,
      'Paused · 3.0 GB left · 40%',
    ],
    ['queued', entry({ state: 'queued', queueIndex: 1 }), 1000, 'Queued · 3.0 GB · ~26s'],
    [
      'downloading with Steam estimate and percent',
      entry({
        state: 'downloading',
        phase: 'Downloading',
        downloadedBytes: GIB,
        remainingBytes: 3 * GIB,
        speed: 12.4 * MIB,
        etaSeconds: 600,
        percent: 25,
      }),
      100,
      'Downloading · 3.0 GB left · 12 MB/s · ~10m · 25%',
    ],
    [
      'downloading, no Steam estimate: bytes left over the speed',
      entry({ state: 'downloading', phase: 'Downloading', remainingBytes: 300 * MIB, speed: 5 * MIB }),
      null,
      'Downloading · 300 MB · 5.0 MB/s · ~1m',
    ],
    [
      'downloading with nothing left has no size part',
      entry({
        state: 'downloading',
        phase: 'Verifying',
        downloadedBytes: 3 * GIB,
        remainingBytes: 0,
        speed: 2 * MIB,
        percent: 99,
      }),
      100,
      'Verifying · 2.0 MB/s disk · 99%',
    ],
    [
      'downloading without speed or estimate',
      entry({ state: 'downloading', phase: 'Downloading' }),
      100,
      'Downloading · 3.0 GB',
    ],
  ])('%s', (_c, e, mbps, line) => {
    expect(entryLine(e, mbps)).toBe(line);
  });
});

describe('summary line', () => {
  it.each([
    ['nothing sized', [entry({ totalBytes: null, remainingBytes: null })], 100, 'Sizes unknown'],
    ['sized, no speed test', [entry({})], null, '3.0 GB to download · run a speed test in Settings for time estimates'],
    [
      'sized and unsized, with a speed',
      [entry({}), entry({ remainingBytes: null }), entry({ remainingBytes: GIB })],
      100,
      '4.0 GB+ to download · about 6m',
    ],
    ['a sum of 0', [entry({ remainingBytes: 0 })], 100, 'Sizes unknown'],
  ])('%s', (_c, entries, mbps, line) => {
    expect(summaryLine(entries, mbps)).toBe(line);
  });
});

describe('heading, speed and estimates', () => {
  it.each([
    [0, 'Everything is up to date'],
    [1, '1 pending update'],
    [2, '2 pending updates'],
  ])('heading for %i', (n, t) => expect(heading(n)).toBe(t));

  it.each([
    [9.94 * MIB, 'Downloading', '9.9 MB/s'],
    [0.5 * MIB, 'Downloading', '0.5 MB/s'],
    [10 * MIB, 'Downloading', '10 MB/s'],
    [10.6 * MIB, 'Downloading', '11 MB/s'],
    [3 * MIB, 'Installing', '3.0 MB/s disk'],
    [3 * MIB, null, '3.0 MB/s disk'],
  ])('speed %d in phase %s', (bps, phase, t) => expect(speedText(bps, phase)).toBe(t));

  it.each([
    [3 * GIB, 100, 258],
    [1, 1000, 1],
    [0, 100, 1],
  ])('%d bytes at %d Mbps take %d s', (bytes, mbps, seconds) => expect(timeEstimate(bytes, mbps)).toBe(seconds));
});

describe('failure texts', () => {
  it.each([
    ['update', 'steam_not_installed', "Steam isn't installed on this machine."],
    [
      'pause',
      'steam_not_connected',
      "Couldn't reach Steam. Check that Steam is running with direct updates connected.",
    ],
    [
      'update-all',
      'steam_store_missing',
      "Steam's download list wasn't found. Steam may have changed; try Open in Steam.",
    ],
    ['update', 'steam_script_error', "Couldn't start the update."],
    ['pause', 'steam_io_error', "Couldn't pause the update."],
    ['update-all', 'steam_direct_off', "Couldn't start the updates."],
    ['open-steam', 'open_steam_game_error', "Couldn't open Steam."],
    ['open-steam', 'steam_not_installed', "Steam isn't installed on this machine."],
    ['notes', 'constructor', "Couldn't open Steam."],
    ['open-battlenet', 'battlenet_not_installed', "Battle.net isn't installed on this machine."],
    ['open-battlenet', 'battlenet_open_error', "Couldn't open Battle.net."],
    ['open-battlenet', 'steam_not_installed', "Couldn't open Battle.net."],
  ] as Array<[FailedRun, string, string]>)('%s failing with %s', (run, code, t) => {
    expect(failureText(run, code)).toBe(t);
  });

  it('reads an Error the same as its code', () => {
    expect(failureText('update', new Error('steam_not_connected'))).toMatch(/^Couldn't reach Steam/);
  });
});
