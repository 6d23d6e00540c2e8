import { describe, expect, it } from 'vitest';
import type { Update } from '../../platform/plugins';
import { replaceKeyErrorText } from './account/ApiKeyBlock';
import { updateStatusLine } from './account/AppUpdatesBlock';
import { featuresText } from './account/ProductAccountBlock';
import { pollDelayMs } from './account/deviceCodePolling';
import { regionOptions, STORE_REGIONS } from './account/regions';
import { backgroundErrorText } from './appearance/ThemeBlock';
import { isOldTest, mbpsText } from './ConnectionSection';
import { canSaveMachineName } from './privacy/PlayActivityBlock';
import { sizesFooter } from './privacy/SizesBlock';
import { deviceLine } from './remote/PairedDevices';
import { remoteErrorText } from './remote/RemoteSection';
import { connectedLine, platformLabel, tvSendErrorText } from './remote/remoteText';
import { sectionToShow, shownSections } from './sections';
import { clockText } from './useCountdown';

const NOW_MS = 1_700_000_000_000;
const NOW = NOW_MS / 1000;

describe('section list', () => {
  it('lists Lighting only with the feature, and falls back to Account when the chosen one is gone', () => {
    expect(shownSections(false)).toEqual(['account', 'appearance', 'notifications', 'connection', 'remote', 'privacy']);
    expect(shownSections(true)).toEqual([
      'account',
      'appearance',
      'lighting',
      'notifications',
      'connection',
      'remote',
      'privacy',
    ]);
    expect(sectionToShow('lighting', shownSections(true))).toBe('lighting');
    expect(sectionToShow('lighting', shownSections(false))).toBe('account');
    expect(sectionToShow('remote', shownSections(false))).toBe('remote');
  });
});

describe('connection speed', () => {
  it.each([
    [99.96, '100.0'],
    [100.4, '100'],
    [99.94, '99.9'],
    [5, '5.0'],
    [100, '100'],
    [1234.5, '1235'],
  ])('%s Mbps reads %s', (mbps, text) => {
    expect(mbpsText(mbps)).toBe(text);
  });

  it('marks a test old only past a full day', () => {
    expect(isOldTest(NOW - 86_400, NOW_MS)).toBe(false);
    expect(isOldTest(NOW - 86_401, NOW_MS)).toBe(true);
  });
});

describe('size submission footer', () => {
  const answer = (submitted: number, skipped: number, failed: number, opted_out = false) => ({
    submitted,
    skipped,
    failed,
    opted_out,
  });
  it.each([
    ['never submitted, not asked', null, undefined, 'No submissions yet'],
    ['opted out', null, answer(0, 0, 0, true), 'No submissions yet \u00b7 opted out'],
    ['no failures', NOW - 30, answer(3, 2, 0), 'Last submitted just now \u00b7 3 sent, 2 skipped'],
    ['with failures', NOW - 7200, answer(3, 2, 1), 'Last submitted 2h ago \u00b7 3 sent, 2 skipped, 1 failed'],
  ])('%s', (_case, last, result, text) => {
    expect(sizesFooter(last, result, NOW_MS)).toBe(text);
  });
});

describe('machine name', () => {
  it.each([
    ['same name with spaces around', ' Den ', 'Den', true, false, false],
    ['a different name', 'Den 2', 'Den', true, false, true],
    ['blank against no name', '   ', null, true, false, false],
    ['a name where none is stored', 'Den', null, true, false, true],
    ['play sync off', 'Den 2', 'Den', false, false, false],
    ['a save running', 'Den 2', 'Den', true, true, false],
  ])('%s: Save %s', (_case, field, stored, syncOn, saving, enabled) => {
    expect(canSaveMachineName(field, stored, syncOn, saving)).toBe(enabled);
  });
});

describe('failure texts', () => {
  it.each([
    ['background_too_large', 'Image must be 50 MB or smaller.'],
    ['background_unsupported_format', 'Use a PNG, JPEG, or WebP image.'],
    ['background_io_error', "Couldn't use that image."],
  ])('background %s', (code, text) => {
    expect(backgroundErrorText(code)).toBe(text);
  });

  it.each([
    ['invalid_api_key', 'Steam rejected that key. Your previous key is still active.'],
    ['empty_key', 'Please paste a key before saving.'],
    ['network_error', 'Could not reach Steam. Try again in a moment.'],
    ['steam_error', 'Steam returned an unexpected error.'],
    ['key_store_error', 'Could not save the key to your system keychain.'],
    ['validation_empty_response', 'Error: validation_empty_response'],
    [null, 'Error: unknown'],
    [undefined, 'Error: unknown'],
  ])('API key %s', (code, text) => {
    expect(replaceKeyErrorText(code)).toBe(text);
  });

  it.each([
    [
      'tv_control_off',
      'The TV refused. On the TV, turn on Settings \u2192 System \u2192 Advanced system settings \u2192 Control by mobile apps.',
    ],
    ['tv_no_channel', "The Lumenhaven channel isn't installed on that TV."],
    ['tv_unreachable', "Couldn't reach the TV. Is it on?"],
    ['tv_other_network', 'That TV is on a different network from this computer.'],
    ['remote_off', 'Turn on Allow Lumenhaven Remote first.'],
    ['io_error', "Couldn't send to Living Room."],
  ])('television %s', (code, text) => {
    expect(tvSendErrorText(code, 'Living Room')).toBe(text);
  });

  it('the status error wins over the failed switch, and says nothing when neither is there', () => {
    expect(remoteErrorText('address in use', true)).toBe('address in use');
    expect(remoteErrorText(null, true)).toBe("Couldn't start Lumenhaven Remote.");
    expect(remoteErrorText(null, false)).toBeNull();
  });
});

describe('product account', () => {
  it.each([
    [[], 'live', 'None', false],
    [['lighting'], 'live', 'Game lighting', true],
    [['lighting'], 'beta', 'Game lighting', false],
    [['lighting', 'holo_sync'], null, 'Game lighting, holo_sync', false],
  ])('features %j on channel %s', (features, channel, text, betaOff) => {
    expect(featuresText({ features, channel })).toEqual({ text, betaOff });
  });

  it.each([
    [5, 5000],
    [1, 1000],
    [0.2, 1000],
    [0, 1000],
    [-3, 1000],
    [Number.NaN, 1000],
    [Number.POSITIVE_INFINITY, 1000],
    ['5', 1000],
    [null, 1000],
  ])('an interval of %s polls every %s ms', (interval, ms) => {
    expect(pollDelayMs(interval)).toBe(ms);
  });
});

describe('store regions', () => {
  it('offers Automatic, then the 54 regions sorted by their English names', () => {
    const options = regionOptions('Automatic');
    expect(options).toHaveLength(55);
    expect(options[0]).toEqual({ value: '', label: 'Automatic' });
    const regions = options.slice(1);
    expect(new Set(regions.map((o) => o.value))).toEqual(new Set(STORE_REGIONS));
    const labels = regions.map((o) => o.label);
    expect(labels).toEqual(labels.slice().sort(new Intl.Collator('en').compare));
    expect(regions.find((o) => o.value === 'GB')?.label).toBe('United Kingdom');
    // Sorted by name, not code: Germany (DE) comes after France (FR).
    expect(labels.indexOf('Germany')).toBeGreaterThan(labels.indexOf('France'));
  });
});

describe('app update status', () => {
  const update = { version: '0.7.0' } as Update;
  it.each([
    ['available', 'available', update, null, null, 'Update available: v0.7.0', false, null],
    ['up to date', 'up_to_date', null, null, NOW - 60, 'Up to date', false, null],
    ['failed with a reason', 'error', update, 'signature mismatch', NOW, 'Check failed', true, 'signature mismatch'],
    ['failed without a reason', 'error', null, null, NOW, 'Check failed', true, null],
    ['last checked', 'idle', null, null, NOW - 3 * 86_400, 'Last checked 3d ago', false, null],
    ['never', 'idle', null, null, null, 'Never checked', false, null],
    ['checking falls back', 'checking', null, null, null, 'Never checked', false, null],
  ] as const)('%s', (_case, state, held, message, last, text, failed, tip) => {
    expect(updateStatusLine(state, held, message, last, NOW_MS)).toEqual({ text, failed, tip });
  });
});

describe('remote texts', () => {
  const status = (connected: number, addresses: string[] = ['192.168.1.20']) => ({ connected, addresses, port: 47990 });
  it.each([
    [status(0), 'No phones connected \u00b7 192.168.1.20:47990'],
    [status(1), '1 phone connected \u00b7 192.168.1.20:47990'],
    [status(2), '2 phones connected \u00b7 192.168.1.20:47990'],
    [status(2, []), '2 phones connected'],
    [status(0, ['10.0.0.5', '192.168.1.20']), 'No phones connected \u00b7 10.0.0.5:47990'],
  ])('connected line %#', (s, text) => {
    expect(connectedLine(s)).toBe(text);
  });

  it.each([
    ['ios', 'iPhone'],
    ['android', 'Android'],
    ['desktop', 'Desktop'],
    ['roku', 'Roku TV'],
    ['tvos', 'tvos'],
  ])('platform %s reads %s', (platform, label) => {
    expect(platformLabel(platform)).toBe(label);
  });

  it('reads a device that was never seen as "never"', () => {
    expect(deviceLine({ platform: 'ios', lastSeenAt: null }, NOW_MS)).toBe('iPhone \u00b7 last seen never');
    expect(deviceLine({ platform: 'tvos', lastSeenAt: NOW - 120 }, NOW_MS)).toBe('tvos \u00b7 last seen 2m ago');
  });
});

describe('countdown clock', () => {
  it.each([
    [600, '10:00'],
    [300, '5:00'],
    [59, '0:59'],
    [61, '1:01'],
    [0, '0:00'],
    [-4, '0:00'],
  ])('%s s reads %s', (seconds, text) => {
    expect(clockText(seconds)).toBe(text);
  });
});
