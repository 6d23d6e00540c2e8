/** The texts built from update entries: the entry line, the summary, the heading, speeds and failures. */
import { durationText, sizeText } from '../../formats/values';
import { errorText } from '../../platform/ipc';
import { steamErrorTexts, updateFailureTexts, updatesText } from '../../texts/updates';
import { progressOf, type UpdateAction, type UpdateEntry } from './model';

const MIB = 1048576;

/** Seconds to fetch `bytes` at a measured `mbps`, at least 1. */
export function timeEstimate(bytes: number, mbps: number): number {
  return Math.max(1, Math.round((bytes * 8) / (mbps * 1_000_000)));
}

/** A rate in MiB/s: whole from 10 up, one decimal below; " disk" while Steam is not fetching. */
export function speedText(bytesPerSecond: number, phase: string | null): string {
  const mib = bytesPerSecond / MIB;
  const rate = mib >= 10 ? String(Math.round(mib)) : mib.toFixed(1);
  const disk = phase === updatesText.downloadingPhase ? '' : updatesText.diskSuffix;
  return `${rate}${updatesText.speedUnit}${disk}`;
}

function estimateOf(entry: UpdateEntry, remaining: number, mbps: number | null): number {
  if (entry.state === 'downloading') {
    if ((entry.etaSeconds ?? 0) > 0) return entry.etaSeconds!;
    if (entry.phase === updatesText.downloadingPhase && entry.speed && remaining > 0) {
      return Math.round(remaining / entry.speed);
    }
    return 0;
  }
  return remaining > 0 && mbps !== null && mbps > 0 ? timeEstimate(remaining, mbps) : 0;
}

/** One entry's line: state, size left, speed, estimate and progress joined by " · ". */
export function entryLine(entry: UpdateEntry, mbps: number | null): string {
  if (entry.remainingBytes === null) return updatesText.sizeNotReported;
  const remaining = entry.remainingBytes;
  const downloading = entry.state === 'downloading';
  const parts: string[] = [];
  if (downloading) parts.push(entry.phase ?? updatesText.downloadingPhase);
  else if (entry.state === 'queued') parts.push(updatesText.queued);
  else if (entry.state === 'paused') parts.push(updatesText.paused);
  if (!(downloading && remaining === 0)) {
    const size = sizeText(remaining) || updatesText.underOneMb;
    parts.push(entry.downloadedBytes > 0 ? `${size}${updatesText.leftSuffix}` : size);
  }
  if (downloading && entry.speed) parts.push(speedText(entry.speed, entry.phase));
  const estimate = estimateOf(entry, remaining, mbps);
  if (estimate > 0) parts.push(`~${durationText(estimate)}`);
  const progress = progressOf(entry);
  if (progress !== null) parts.push(`${progress}%`);
  return parts.join(updatesText.separator);
}

/** The line under the heading: what is left to fetch in all, and how long that takes at the measured speed. */
export function summaryLine(entries: UpdateEntry[], mbps: number | null): string {
  let sum = 0;
  let unsized = false;
  for (const entry of entries) {
    if (entry.remainingBytes === null) unsized = true;
    else sum += entry.remainingBytes;
  }
  const size = sizeText(sum);
  if (size === '') return updatesText.sizesUnknown;
  const head = `${size}${unsized ? '+' : ''}${updatesText.toDownload}`;
  if (mbps === null || !(mbps > 0)) return `${head}${updatesText.speedTestHint}`;
  return `${head}${updatesText.aboutPrefix}${durationText(timeEstimate(sum, mbps))}`;
}

export function heading(count: number): string {
  if (count === 0) return updatesText.upToDate;
  return `${count}${updatesText.pendingInfix}${count === 1 ? updatesText.updateOne : updatesText.updateMany}`;
}

/** What failed: an entry's action, its patch notes, or the start of every update at once. */
export type FailedRun = UpdateAction | 'notes' | 'update-all';

const fallbacks: Record<Exclude<FailedRun, 'open-battlenet'>, string> = {
  'open-steam': updateFailureTexts.openSteam,
  notes: updateFailureTexts.openSteam,
  update: updateFailureTexts.start,
  pause: updateFailureTexts.pause,
  'update-all': updateFailureTexts.startAll,
};

/** The text a view shows for a failed run: the Steam codes it knows, else the run's own fallback. */
export function failureText(run: FailedRun, failure: unknown): string {
  const code = errorText(failure);
  if (run === 'open-battlenet') {
    return code === 'battlenet_not_installed'
      ? updateFailureTexts.battlenetNotInstalled
      : updateFailureTexts.openBattlenet;
  }
  // Own keys only: a code such as "constructor" must not find the object's prototype.
  return Object.prototype.hasOwnProperty.call(steamErrorTexts, code) ? steamErrorTexts[code]! : fallbacks[run];
}
