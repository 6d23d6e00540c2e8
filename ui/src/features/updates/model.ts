/**
 * The update-entry model: the pending list, its merge with Steam's download queue, the sort and the action of
 * each entry. Pure functions over the command answers, so the desktop overlay, the Lounge screen and the
 * frame's badge read one rule.
 */
import { awaitsUpdate, pendingBattlenetGames, pseudoAppId } from '../../data/library/games';
import type { BattlenetGame, InstalledGame } from '../../data/library/types';
import type { DownloadItem, DownloadOverview, DownloadsAnswer } from '../../data/updates/types';
import { textFor } from '../../texts/page';

export type UpdateState = 'pending' | 'started' | 'queued' | 'downloading' | 'paused';
export type Launcher = 'steam' | 'battlenet';
export type UpdateAction = 'update' | 'pause' | 'open-steam' | 'open-battlenet';

export interface UpdateEntry {
  appId: number;
  name: string;
  launcher: Launcher;
  totalBytes: number | null;
  downloadedBytes: number;
  remainingBytes: number | null;
  state: UpdateState;
  speed: number | null;
  queueIndex: number;
  percent: number | null;
  etaSeconds: number | null;
  phase: string | null;
  bnet?: BattlenetGame;
}

/** The Steam client reports sizes as plain numbers; anything else counts as 0. */
function count(value: unknown): number {
  return typeof value === 'number' && Number.isFinite(value) && value > 0 ? value : 0;
}

function steamEntry(game: InstalledGame): UpdateEntry {
  const total = count(game.bytes_to_download) || null;
  const downloaded = total === null ? 0 : Math.min(count(game.bytes_downloaded), total);
  return {
    appId: game.app_id,
    name: game.name || textFor.appFallbackName(game.app_id),
    launcher: 'steam',
    totalBytes: total,
    downloadedBytes: downloaded,
    remainingBytes: total === null ? null : total - downloaded,
    state: downloaded > 0 ? 'started' : 'pending',
    speed: null,
    queueIndex: -1,
    percent: null,
    etaSeconds: null,
    phase: null,
  };
}

function battlenetEntry(game: BattlenetGame): UpdateEntry {
  return {
    appId: pseudoAppId(game.uid),
    name: game.name,
    launcher: 'battlenet',
    totalBytes: null,
    downloadedBytes: 0,
    remainingBytes: null,
    state: 'pending',
    speed: null,
    queueIndex: -1,
    percent: null,
    etaSeconds: null,
    phase: null,
    bnet: game,
  };
}

// Base sensitivity ignores case and accents; digits compare as text here, unlike the library's game lists.
const nameCollator = new Intl.Collator(undefined, { sensitivity: 'base' });

function byName(a: UpdateEntry, b: UpdateEntry): number {
  return nameCollator.compare(a.name, b.name);
}

function startedFirst(a: UpdateEntry, b: UpdateEntry): number {
  return Number(b.downloadedBytes > 0) - Number(a.downloadedBytes > 0);
}

/** Games waiting for an update, on the same rule as the Updates badge: started ones first, then by name. */
export function pendingEntries(
  installed: InstalledGame[] | undefined,
  battlenet: BattlenetGame[] | undefined,
): UpdateEntry[] {
  const entries: UpdateEntry[] = [];
  // One entry per id, as the badge counts ids: a game listed twice (two library folders) shows once.
  const listed = new Set<number>();
  for (const game of installed ?? []) {
    if (!awaitsUpdate(game) || listed.has(game.app_id)) continue;
    listed.add(game.app_id);
    entries.push(steamEntry(game));
  }
  for (const game of pendingBattlenetGames(battlenet)) entries.push(battlenetEntry(game));
  return entries.sort((a, b) => startedFirst(a, b) || byName(a, b));
}

function queuedFirst(a: UpdateEntry, b: UpdateEntry): number {
  const qa = a.queueIndex >= 0;
  const qb = b.queueIndex >= 0;
  if (qa && qb) return a.queueIndex - b.queueIndex;
  return Number(qb) - Number(qa);
}

function stateOf(item: DownloadItem, overview: DownloadOverview, downloaded: number): UpdateState {
  if (item.active && !item.paused && !overview.paused) return 'downloading';
  if (item.paused || (item.active && overview.paused)) return 'paused';
  if (item.queueIndex >= 0) return 'queued';
  if (downloaded > 0 || count(item.percent) > 0) return 'paused';
  return 'pending';
}

function withItem(entry: UpdateEntry, item: DownloadItem, overview: DownloadOverview): UpdateEntry {
  const itemSized = count(item.totalBytes) > 0;
  const total = itemSized ? count(item.totalBytes) : entry.totalBytes;
  const downloaded = itemSized ? count(item.downloadedBytes) : entry.downloadedBytes;
  const counted = overview.appId === entry.appId && overview.phase !== 'None';
  const state = stateOf(item, overview, downloaded);
  const downloading = state === 'downloading';
  let speed: number | null = null;
  if (downloading && counted) {
    speed =
      count(overview.phase === 'Downloading' ? overview.networkBytesPerSecond : overview.discBytesPerSecond) || null;
  }
  let eta: number | null = null;
  if (downloading) eta = (counted ? overview.etaSeconds : null) ?? item.etaSeconds ?? null;
  return {
    ...entry,
    totalBytes: total,
    downloadedBytes: downloaded,
    remainingBytes: total === null ? null : Math.max(0, total - downloaded),
    state,
    phase: downloading ? (counted ? overview.phase : 'Downloading') : null,
    percent: (counted ? count(overview.percent) : 0) || count(item.percent) || null,
    speed,
    queueIndex: typeof item.queueIndex === 'number' ? item.queueIndex : -1,
    etaSeconds: eta,
  };
}

/**
 * The pending list seen through Steam's download queue, sorted queue first. Without a connection or an
 * answer the list is returned as it is.
 */
export function mergeDownloads(
  entries: UpdateEntry[],
  downloads: DownloadsAnswer | null | undefined,
  connected: boolean,
): UpdateEntry[] {
  if (!connected || !downloads) return entries;
  const items = new Map<number, DownloadItem>();
  for (const item of downloads.items ?? []) {
    if (!item.completed) items.set(item.appId, item);
  }
  const merged = entries.map((entry) => {
    if (entry.launcher !== 'steam') return entry;
    const item = items.get(entry.appId);
    if (item) return withItem(entry, item, downloads.overview);
    return entry.state === 'started' ? { ...entry, state: 'paused' as const } : entry;
  });
  return merged.sort((a, b) => queuedFirst(a, b) || startedFirst(a, b) || byName(a, b));
}

export function actionFor(entry: UpdateEntry, connected: boolean): UpdateAction {
  if (entry.launcher === 'battlenet') return 'open-battlenet';
  if (!connected) return 'open-steam';
  return entry.state === 'downloading' || entry.state === 'queued' ? 'pause' : 'update';
}

/** The Steam entries that "Update all" starts, in list order; empty when it is not possible. */
export function updateAllIds(entries: UpdateEntry[], connected: boolean): number[] {
  if (!connected) return [];
  return entries.filter((e) => actionFor(e, true) === 'update').map((e) => e.appId);
}

/** The progress of an entry in whole percent, when Steam reports it or both sizes are known. */
export function progressOf(entry: UpdateEntry): number | null {
  if (entry.percent !== null) return entry.percent;
  const total = entry.totalBytes ?? 0;
  if (entry.downloadedBytes > 0 && total > 0) return Math.round((entry.downloadedBytes / total) * 100);
  return null;
}
