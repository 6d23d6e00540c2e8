/** The Stats tab's figures, machine summaries and texts, as pure functions of the query data and "now". */
import { sizeText } from '../../formats/values';
import type { MachineGame, MachinesResult } from '../../data/account/types';
import type { InstalledGame, LibraryGame } from '../../data/library/types';
import { textFor } from '../../texts/page';
import { platformLabels, statsText } from '../../texts/stats';

const RECENT_SECONDS = 30 * 86400;

export interface StatsFigures {
  installedCount: number;
  recent: InstalledGame[];
  onDisk: string;
}

export function statsFigures(installed: readonly InstalledGame[], nowSeconds: number): StatsFigures {
  const full = installed.filter((g) => g.fully_installed);
  const since = nowSeconds - RECENT_SECONDS;
  const recent = installed
    .filter((g) => g.last_played !== null && g.last_played >= since)
    .sort((a, b) => (b.last_played ?? 0) - (a.last_played ?? 0));
  const bytes = full.reduce((sum, g) => sum + (g.size_bytes ?? 0), 0);
  return { installedCount: full.length, recent, onDisk: bytes === 0 ? statsText.none : sizeText(bytes) };
}

export interface MachineSummary {
  clientId: string;
  name: string;
  platform: string;
  isThisMachine: boolean;
  updatedAt: number;
  latest: MachineGame | null;
}

/** The latest game of each machine (the first on a tie), newest machine first; none counts as 0. */
export function machineSummaries(result: MachinesResult | undefined): MachineSummary[] {
  if (!result) return [];
  const summaries = result.machines.map((machine) => {
    let latest: MachineGame | null = null;
    for (const game of machine.games) if (latest === null || game.last_played > latest.last_played) latest = game;
    return {
      clientId: machine.client_id,
      name: machine.machine_name,
      platform: machine.platform,
      isThisMachine: machine.client_id === result.this_client_id,
      updatedAt: machine.updated_at,
      latest,
    };
  });
  return summaries.sort((a, b) => (b.latest?.last_played ?? 0) - (a.latest?.last_played ?? 0));
}

export function platformLabel(platform: string): string | null {
  return Object.prototype.hasOwnProperty.call(platformLabels, platform) ? platformLabels[platform]! : null;
}

export function syncAgeText(updatedAt: number, nowSeconds: number): string {
  const elapsed = Math.max(0, nowSeconds - updatedAt);
  if (elapsed < 3600) return statsText.syncedJustNow;
  if (elapsed < 86400) return `${statsText.syncedPrefix}${Math.floor(elapsed / 3600)}${statsText.hoursAgo}`;
  return `${statsText.syncedPrefix}${Math.floor(elapsed / 86400)}${statsText.daysAgo}`;
}

/** Names for the machine cards: owned games, overridden by every non-empty installed name. */
export function gameNames(
  library: readonly LibraryGame[] | undefined,
  installed: readonly InstalledGame[] | undefined,
) {
  const names = new Map<number, string>();
  for (const game of library ?? []) names.set(game.app_id, game.name);
  for (const game of installed ?? []) if (game.name !== '') names.set(game.app_id, game.name);
  return (appId: number) => names.get(appId) || textFor.appFallbackName(appId);
}
