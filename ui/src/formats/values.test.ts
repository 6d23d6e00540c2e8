import { describe, expect, it } from 'vitest';
import {
  ageText,
  dayText,
  durationText,
  playtimeText,
  priceState,
  priceText,
  promptBytes,
  shortSizeText,
  sizeText,
} from './values';
import type { PriceFields } from '../data/library/types';

describe('size texts', () => {
  it.each([
    [null, ''],
    [0, ''],
    [1048576 / 2 - 1, '0 MB'],
    [1073741823, '1024 MB'],
    [1073741824, '1.0 GB'],
    [1099511627775, '1024.0 GB'],
    [1099511627776, '1.00 TB'],
  ])('sizeText(%s) = %j', (bytes, expected) => {
    expect(sizeText(bytes)).toBe(expected);
  });

  it.each([
    [0, ''],
    [524288, '1 MB'],
    [1073741823, '1024 MB'],
    [1073741824, '1.0 GB'],
    [2199023255552, '2048.0 GB'],
  ])('shortSizeText(%s) = %j, with no TB step', (bytes, expected) => {
    expect(shortSizeText(bytes)).toBe(expected);
  });

  it.each([
    [1023, '1023 B'],
    [1024, '1.0 KB'],
    [1048575, '1024.0 KB'],
    [1048576, '1.0 MB'],
  ])('promptBytes(%s) = %j', (bytes, expected) => {
    expect(promptBytes(bytes)).toBe(expected);
  });
});

describe('time texts', () => {
  // Europe/Berlin (the test zone): 2024-03-31 is the 23-hour day of the spring change.
  const at = (iso: string) => new Date(iso).getTime();
  const secs = (iso: string) => at(iso) / 1000;

  it('runs in a zone with daylight saving time', () => {
    expect(new Date('2024-03-30T12:00:00Z').getTimezoneOffset()).toBe(-60);
    expect(new Date('2024-04-01T12:00:00Z').getTimezoneOffset()).toBe(-120);
  });

  it.each([
    ['later today', '2024-04-01T10:00:00+02:00', '2024-04-01T23:00:00+02:00', 'Today'],
    ['in the future', '2024-04-01T10:00:00+02:00', '2024-04-03T10:00:00+02:00', 'Today'],
    ['yesterday evening', '2024-04-01T00:30:00+02:00', '2024-03-31T23:30:00+02:00', 'Yesterday'],
    ['across the 23-hour day', '2024-04-01T00:10:00+02:00', '2024-03-30T23:50:00+01:00', '2 days ago'],
    ['six calendar days', '2024-04-01T09:00:00+02:00', '2024-03-26T23:00:00+01:00', '6 days ago'],
    ['seven days gives the date', '2024-04-01T09:00:00+02:00', '2024-03-25T09:00:00+01:00', 'Mar 25, 2024'],
  ])('dayText %s', (_case, now, time, expected) => {
    expect(dayText(secs(time), at(now))).toBe(expected);
  });

  it.each([
    [-30, 'just now'],
    [59, 'just now'],
    [60, '1m ago'],
    [3599, '59m ago'],
    [3600, '1h ago'],
    [86399, '23h ago'],
    [86400, '1d ago'],
  ])('ageText of an age of %s s = %j', (age, expected) => {
    const now = 1_700_000_000_000;
    expect(ageText(now / 1000 - age, now)).toBe(expected);
  });

  it.each([
    [59, '59s'],
    [60, '1m'],
    [3599, '60m'],
    [3600, '1h'],
    [5400, '1h 30m'],
    [7170, '2h'],
    [7190, '2h'],
  ])('durationText(%s) = %j', (seconds, expected) => {
    expect(durationText(seconds)).toBe(expected);
  });

  it.each([
    [45, '45m'],
    [90, '1.5h'],
    [599, '10.0h'],
    [600, '10h'],
    [720, '12h'],
  ])('playtimeText(%s) = %j', (minutes, expected) => {
    expect(playtimeText(minutes)).toBe(expected);
  });
});

describe('prices', () => {
  const record = (fields: Partial<PriceFields>): PriceFields => ({
    price_cents: 1999,
    price_currency: 'USD',
    discount_percent: null,
    price_fetched_at: 1,
    ...fields,
  });

  it.each([
    ['no record', null, ''],
    ['never fetched', record({ price_fetched_at: null }), ''],
    ['free', record({ price_cents: 0 }), 'Free'],
    ['no price', record({ price_cents: null }), 'Unavailable'],
    ['USD', record({}), '$19.99'],
    ['EUR', record({ price_currency: 'EUR' }), '€19.99'],
    ['CAD', record({ price_currency: 'CAD' }), 'CA$19.99'],
    ['no currency counts as USD', record({ price_currency: null }), '$19.99'],
    ['zero discount shows only the amount', record({ discount_percent: 0 }), '$19.99'],
    ['discount uses the minus sign', record({ price_cents: 749, discount_percent: 50 }), '$7.49 \u221250%'],
    ['a code the formatter refuses', record({ price_currency: 'NOT A CODE' }), '19.99 NOT A CODE'],
  ])('%s', (_case, input, expected) => {
    expect(priceText(priceState(input))).toBe(expected);
  });
});
