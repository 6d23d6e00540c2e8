/** The friends-playing report: the presence merge and the texts of its cards and notices. */
import { durationText, priceState, priceText } from '../../formats/values';
import { friendsText, groupTextFor } from '../../texts/group';
import type { FriendsPlayingReport, PlayingGame, PresenceEntry, ReportDownload } from '../../data/group/types';

/**
 * Marks each friend as playing now exactly when presence has them in this game, then puts those friends
 * first and the rest by fortnight minutes, ties in report order.
 */
export function mergePresence(report: FriendsPlayingReport, presence: readonly PresenceEntry[]): FriendsPlayingReport {
  const gameOf = new Map<string, Set<number>>();
  for (const entry of presence) {
    const games = gameOf.get(entry.steam_id) ?? new Set<number>();
    games.add(entry.app_id);
    gameOf.set(entry.steam_id, games);
  }
  const games = report.games.map((game) => {
    const friends = game.friends.map((f) => ({ ...f, playing_now: gameOf.get(f.steam_id)?.has(game.app_id) === true }));
    friends.sort((a, b) => Number(b.playing_now) - Number(a.playing_now) || b.minutes_2weeks - a.minutes_2weeks);
    return { ...game, friends };
  });
  return { ...report, games };
}

/** Fortnight time on a card: 45m, 1.5h, 2h, 12h. */
export function cardTime(minutes: number): string {
  if (minutes < 60) return `${minutes}m`;
  const hours = minutes / 60;
  if (hours < 10) return `${Math.round(hours * 10) / 10}h`;
  return `${Math.round(hours)}h`;
}

/** Decimal sizes: GB with at most one decimal, else whole MB, never below 1 MB. */
export function cardSize(bytes: number): string {
  const gb = bytes / 1e9;
  if (gb >= 1) return `${Math.round(gb * 10) / 10} GB`;
  return `${Math.max(1, Math.round(bytes / 1e6))} MB`;
}

export function downloadText(download: ReportDownload | null): string {
  if (!download) return '';
  if (download.status === 'size_unknown') return friendsText.sizeUnknown;
  const size = cardSize(download.size_bytes ?? 0);
  const fromRequirement = download.size_source === 'requirement';
  const sizeText = fromRequirement ? `${friendsText.about}${size}${friendsText.listedRequirement}` : size;
  if (download.status === 'needs_speed_test') return `${sizeText}${friendsText.testSpeed}`;
  const time = `~${durationText(download.estimate_seconds ?? 0)}`;
  return fromRequirement ? `${time}, ${sizeText}` : time;
}

export function friendsLine(game: PlayingGame): string {
  const count = groupTextFor.friendCount(game.friends.length);
  if (game.minutes_2weeks <= 0) return count;
  return `${count}${friendsText.join}${cardTime(game.minutes_2weeks)}${friendsText.fortnightSuffix}`;
}

export function statusLine(game: PlayingGame): string {
  const parts: string[] = [];
  if (game.installed && game.update_pending) parts.push(friendsText.update);
  else if (game.installed) parts.push(friendsText.installed);
  else if (game.owned) parts.push(friendsText.owned);
  else if (game.price) {
    const price = priceText(priceState(game.price));
    if (price !== '') parts.push(price);
  }
  const download = downloadText(game.download);
  if (download !== '' && (!game.installed || game.update_pending)) parts.push(download);
  return parts.join(friendsText.join);
}

/** The card button's accessible name. */
export function cardLabel(game: PlayingGame, name: string): string {
  const status = statusLine(game);
  return `${name}: ${friendsLine(game)}${status === '' ? '' : `, ${status}`}`;
}

/** How old a cached report is: "12m ago", "3h ago". */
export function reportAge(fetchedAt: number, nowMs: number = Date.now()): string {
  const minutes = Math.max(0, Math.round((nowMs / 1000 - fetchedAt) / 60));
  if (minutes < 60) return `${minutes}m ago`;
  return `${Math.round(minutes / 60)}h ago`;
}

/** The first part of the hidden-friends notice, up to the bold "Public". */
export function hiddenNoticeLead(hidden: FriendsPlayingReport['hidden_friends']): string {
  const who = hidden.count === 1 ? friendsText.hiddenOne : `${hidden.count}${friendsText.hiddenManySuffix}`;
  const names = hidden.names.length > 0 ? ` (${hidden.names.join(', ')})` : '';
  return `${who}${friendsText.hiddenMiddle}${names}${friendsText.hiddenAsk}`;
}
