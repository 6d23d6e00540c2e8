/** Times of the poll dialogs: quarter hours, the quick times, the local field text and relative times. */
export const QUARTER_HOUR_MS = 900_000;
const NOW_LEAD_MS = 300_000;
const HOUR_MS = 3_600_000;
const WEEKEND_DAY = 5;
const WEEKEND_HOUR = 18;
const TOMORROW_HOUR = 19;

export type QuickTime = 'now' | 'hour' | 'tomorrow' | 'weekend';
export const QUICK_TIMES: readonly QuickTime[] = ['now', 'hour', 'tomorrow', 'weekend'];

/** The smallest epoch multiple of a quarter hour that is not below `ms`. */
export function roundUpToQuarter(ms: number): number {
  return Math.ceil(ms / QUARTER_HOUR_MS) * QUARTER_HOUR_MS;
}

/** The nearest epoch multiple of a quarter hour; a half rounds up. */
export function snapToQuarter(ms: number): number {
  return Math.floor(ms / QUARTER_HOUR_MS + 0.5) * QUARTER_HOUR_MS;
}

/** Day shifts use the local date setters, so a daylight-saving change does not move the hour. */
function localDayAt(from: number, daysAhead: number, hour: number): number {
  const day = new Date(from);
  day.setDate(day.getDate() + daysAhead);
  day.setHours(hour, 0, 0, 0);
  return day.getTime();
}

export function quickTime(key: QuickTime, now: number): number {
  switch (key) {
    case 'now':
      return roundUpToQuarter(now + NOW_LEAD_MS);
    case 'hour':
      return roundUpToQuarter(now + HOUR_MS);
    case 'tomorrow':
      return localDayAt(now, 1, TOMORROW_HOUR);
    case 'weekend': {
      const local = new Date(now);
      const weekday = local.getDay();
      const inWeekend = weekday === 6 || weekday === 0 || (weekday === WEEKEND_DAY && local.getHours() >= WEEKEND_HOUR);
      if (inWeekend) return roundUpToQuarter(now + NOW_LEAD_MS);
      return localDayAt(now, (WEEKEND_DAY - weekday + 7) % 7, WEEKEND_HOUR);
    }
  }
}

const pad = (n: number) => String(n).padStart(2, '0');

/** Local "YYYY-MM-DDTHH:MM" for a date-and-time field. */
export function fieldText(ms: number): string {
  const d = new Date(ms);
  return `${d.getFullYear()}-${pad(d.getMonth() + 1)}-${pad(d.getDate())}T${pad(d.getHours())}:${pad(d.getMinutes())}`;
}

/** The field's text read as local time; null when it is empty or not a time. */
export function fieldTime(textValue: string): number | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})$/.exec(textValue);
  if (!match) return null;
  const [, y, mo, d, h, mi] = match.map(Number) as [number, number, number, number, number, number];
  const ms = new Date(y, mo - 1, d, h, mi, 0, 0).getTime();
  return Number.isNaN(ms) ? null : ms;
}

let dateFormat: Intl.DateTimeFormat | null = null;

/** The session time in the locale's words; nothing for no time. */
export function sessionText(ms: number | null): string {
  if (ms === null) return '';
  dateFormat ??= new Intl.DateTimeFormat(undefined, {
    weekday: 'short',
    month: 'short',
    day: 'numeric',
    hour: 'numeric',
    minute: '2-digit',
  });
  return dateFormat.format(new Date(ms));
}

/** "in 45m", "in 1h 1m", "in 2d"; nothing when the time is not after the reference. */
export function relativeTime(ms: number | null, reference: number): string {
  if (ms === null || ms <= reference) return '';
  const m = Math.round((ms - reference) / 60_000);
  if (m < 60) return `in ${m}m`;
  const h = Math.floor(m / 60);
  if (h < 24) return m % 60 === 0 ? `in ${h}h` : `in ${h}h ${m % 60}m`;
  return `in ${Math.round((ms - reference) / 86_400_000)}d`;
}
