/**
 * The fake program's Steam control family: direct-update status, the download queue, starting and pausing
 * updates, restarting Steam, opening games in Steam and Battle.net, and the latest speed test. The status
 * and download answers are scripts of plain data: each call takes the next answer, the last one repeats,
 * and an answer { fail: code } rejects with that code.
 */
import type { SpeedLatest } from '../data/estimates/types';
import type { DirectStatus, DownloadsAnswer } from '../data/updates/types';
import { downloadOverview } from './builders';
import type { CommandArgs } from '../platform/ipc';

export type Scripted<T> = T | { fail: string };

export interface SteamControlScenario {
  directStatus: Array<Scripted<DirectStatus>>;
  downloads: Array<Scripted<DownloadsAnswer>>;
  speedLatest: SpeedLatest | null;
  /** Codes that open_battlenet_game and open_steam_game reject with, when set. */
  openBattlenetError: string | null;
  openSteamError: string | null;
}

export function defaultSteamControlScenario(): SteamControlScenario {
  return {
    directStatus: [{ enabled: false, marker: false, connected: false, steamRunning: false }],
    downloads: [{ overview: downloadOverview(), items: [] }],
    speedLatest: null,
    openBattlenetError: null,
    openSteamError: null,
  };
}

/** The next answer of a script: the first is taken off while more follow, so the last one stays. */
function next<T>(script: Array<Scripted<T>>): T {
  const answer = script.length > 1 ? script.shift() : script[0];
  if (answer === undefined) throw 'the fake program has no scripted answer';
  if (typeof answer === 'object' && answer !== null && 'fail' in answer) throw answer.fail;
  return structuredClone(answer);
}

function lastStatus(s: SteamControlScenario): DirectStatus {
  const last = s.directStatus[s.directStatus.length - 1];
  return last && !('fail' in last) ? last : (defaultSteamControlScenario().directStatus[0] as DirectStatus);
}

export const steamControlHandlers: Record<
  string,
  (args: CommandArgs, s: SteamControlScenario & { settings: { steam_direct_updates: boolean } }) => unknown
> = {
  steam_direct_status: (_a, s) => next(s.directStatus),
  steam_direct_set(args, s) {
    const enabled = args.enabled === true;
    s.settings.steam_direct_updates = enabled;
    s.directStatus = [{ ...lastStatus(s), enabled, marker: enabled, connected: enabled && lastStatus(s).connected }];
    return null;
  },
  steam_restart: () => null,
  steam_downloads_get: (_a, s) => next(s.downloads),
  steam_update_start: () => null,
  steam_update_pause: () => null,
  speed_test_latest: (_a, s) => s.speedLatest,
  open_steam_game(_a, s) {
    if (s.openSteamError !== null) throw s.openSteamError;
    return false;
  },
  open_battlenet_game(_a, s) {
    if (s.openBattlenetError !== null) throw s.openBattlenetError;
    return null;
  },
};
