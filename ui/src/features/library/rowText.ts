/** Texts and transforms of the Library's rows and tiles, as pure functions. */
import { dayText, playtimeText, shortSizeText } from '../../formats/values';
import type { GameEntry } from '../../data/library/types';
import { libraryText } from '../../texts/library';
import { text, textFor } from '../../texts/page';

export function entryName(entry: Pick<GameEntry, 'app_id' | 'name'>): string {
  return entry.name === '' ? textFor.appFallbackName(entry.app_id) : entry.name;
}

/** The day text with "Today" and "Yesterday" in lower case, to follow "Last played ". */
export function lowerDayText(time: number, nowMs: number): string {
  const day = dayText(time, nowMs);
  return day === text.today || day === text.yesterday ? day.toLowerCase() : day;
}

/** A row's detail line: launcher, playtime, last played and size, joined by " · ". */
export function rowDetail(entry: GameEntry, nowMs: number): string {
  const parts: string[] = [entry.bnet ? libraryText.battlenet : libraryText.steam];
  if (!entry.bnet && entry.playtime_minutes > 0)
    parts.push(playtimeText(entry.playtime_minutes) + libraryText.playedSuffix);
  if (entry.last_played !== null && entry.last_played !== undefined) {
    parts.push(libraryText.lastPlayedPrefix + lowerDayText(entry.last_played, nowMs));
  }
  const size = shortSizeText(entry.size_bytes);
  if (size !== '') parts.push(size + libraryText.onDiskSuffix);
  return parts.join(libraryText.detailJoin);
}

const TILT_DEGREES = 6;

/** The tilt of a tile towards the pointer at (x, y) over a tile with the given box. */
export function tiltAngles(x: number, y: number, box: { left: number; top: number; width: number; height: number }) {
  const rotateX = -((y - box.top) / box.height - 0.5) * 2 * TILT_DEGREES;
  const rotateY = ((x - box.left) / box.width - 0.5) * 2 * TILT_DEGREES;
  return { rotateX: rotateX.toFixed(2), rotateY: rotateY.toFixed(2) };
}

export function tiltTransform(
  x: number,
  y: number,
  box: { left: number; top: number; width: number; height: number },
): string {
  const { rotateX, rotateY } = tiltAngles(x, y, box);
  return `perspective(800px) rotateX(${rotateX}deg) rotateY(${rotateY}deg) scale(1.04)`;
}
