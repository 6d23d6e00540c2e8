/** Text formats shared by the screens. Times are Unix seconds unless a name says otherwise. */
import { text } from '../texts/page';
import type { PriceFields } from '../data/library/types';

const MIB = 1048576;
const GIB = 1073741824;
const TIB = 1099511627776;

/** Sizes with a TB step, for totals; nothing for null or 0. */
export function sizeText(bytes: number | null | undefined): string {
  if (!bytes) return '';
  const t = bytes / TIB;
  if (t >= 1) return `${t.toFixed(2)} TB`;
  const g = bytes / GIB;
  if (g >= 1) return `${g.toFixed(1)} GB`;
  return `${Math.round(bytes / MIB)} MB`;
}

/** Sizes for rows and details: GB with one decimal from 1 GiB on (no TB step), else whole MB. */
export function shortSizeText(bytes: number | null | undefined): string {
  if (!bytes) return '';
  if (bytes >= GIB) return `${(bytes / GIB).toFixed(1)} GB`;
  return `${Math.round(bytes / MIB)} MB`;
}

function localMidnight(ms: number): number {
  const d = new Date(ms);
  d.setHours(0, 0, 0, 0);
  return d.getTime();
}

// One formatter for the dates of dayText; building it per call is slow in long lists.
let dateFormat: Intl.DateTimeFormat | null = null;

/**
 * Builds dayText's formatter ahead of need. The engine's first date formatter loads its calendar data,
 * tens of milliseconds that are better spent while a list's data is on its way than in its first paint.
 */
export function prepareDateFormat(): Intl.DateTimeFormat {
  return (dateFormat ??= new Intl.DateTimeFormat(undefined, { month: 'short', day: 'numeric', year: 'numeric' }));
}

/** Calendar days between local midnights, rounded because days around a DST change are 23 or 25 h. */
export function dayText(time: number, nowMs: number = Date.now()): string {
  const days = Math.round((localMidnight(nowMs) - localMidnight(time * 1000)) / 86400000);
  if (days <= 0) return text.today;
  if (days === 1) return text.yesterday;
  if (days <= 6) return `${days}${text.daysAgoSuffix}`;
  return prepareDateFormat().format(new Date(time * 1000));
}

export function ageText(time: number, nowMs: number = Date.now()): string {
  const age = Math.max(0, Math.floor(nowMs / 1000 - time));
  if (age < 60) return text.justNow;
  if (age < 3600) return `${Math.floor(age / 60)}${text.minutesAgoSuffix}`;
  if (age < 86400) return `${Math.floor(age / 3600)}${text.hoursAgoSuffix}`;
  return `${Math.floor(age / 86400)}${text.daysAgoShortSuffix}`;
}

export function durationText(seconds: number): string {
  if (seconds < 60) return `${seconds}s`;
  if (seconds < 3600) return `${Math.round(seconds / 60)}m`;
  let hours = Math.floor(seconds / 3600);
  let minutes = Math.round((seconds - hours * 3600) / 60);
  if (minutes === 60) {
    hours += 1;
    minutes = 0;
  }
  return minutes > 0 ? `${hours}h ${minutes}m` : `${hours}h`;
}

/** Playtime of n minutes: 45m, 1.5h, 12h. */
export function playtimeText(minutes: number): string {
  if (minutes < 60) return `${minutes}m`;
  const h = minutes / 60;
  return h < 10 ? `${h.toFixed(1)}h` : `${Math.round(h)}h`;
}

/** Byte counts of the update prompt: B, KB with one decimal, MB with one decimal. */
export function promptBytes(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}

export type PriceState =
  | { kind: 'loading' }
  | { kind: 'free' }
  | { kind: 'unavailable' }
  | { kind: 'paid'; cents: number; discount_percent: number; currency: string };

export function priceState(record: PriceFields | null | undefined): PriceState {
  if (!record || record.price_fetched_at === null || record.price_fetched_at === undefined) {
    return { kind: 'loading' };
  }
  if (record.price_cents === 0) return { kind: 'free' };
  if (record.price_cents === null) return { kind: 'unavailable' };
  return {
    kind: 'paid',
    cents: record.price_cents,
    discount_percent: record.discount_percent ?? 0,
    currency: record.price_currency ?? 'USD',
  };
}

const currencyFormats = new Map<string, Intl.NumberFormat>();

function formatAmount(amount: number, currency: string): string {
  let format = currencyFormats.get(currency);
  if (!format) {
    try {
      format = new Intl.NumberFormat('en-US', { style: 'currency', currency });
    } catch {
      return `${amount.toFixed(2)} ${currency}`;
    }
    currencyFormats.set(currency, format);
  }
  return format.format(amount);
}

export function priceText(state: PriceState): string {
  switch (state.kind) {
    case 'loading':
      return '';
    case 'free':
      return text.priceFree;
    case 'unavailable':
      return text.priceUnavailable;
    case 'paid': {
      const amount = formatAmount(state.cents / 100, state.currency);
      return state.discount_percent > 0 ? `${amount} \u2212${state.discount_percent}%` : amount;
    }
  }
}
