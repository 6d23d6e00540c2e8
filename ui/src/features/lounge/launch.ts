/**
 * Launching a game from the Lounge, with its status line: a pending text while the launcher is asked, a
 * failure text by code, and the time-outs after which a pending text goes away.
 */
import { useEffect, useRef, useState } from 'react';
import type { GameEntry } from '../../data/library/types';
import { errorText } from '../../platform/ipc';
import { useStore } from '../../data/state/store';
import { loungeText } from '../../texts/lounge';
import { loungeStore } from '../../data/state/lounge';
import { openBattlenetGame, openSteamGame } from '../../data/updates/steam';

export const PENDING_TIMEOUT_MS = 15_000;
export const STARTING_STEAM_TIMEOUT_MS = 60_000;

export interface LaunchStatus {
  text: string;
  /** A pending text clears itself; a failure stays. */
  timeoutMs: number | null;
}

const pending = (text: string, timeoutMs = PENDING_TIMEOUT_MS): LaunchStatus => ({ text, timeoutMs });
const failed = (text: string): LaunchStatus => ({ text, timeoutMs: null });

async function launchBattlenet(game: GameEntry, key: LaunchKey, show: (s: LaunchStatus) => void) {
  show(pending(key === 'play' ? loungeText.startingInBattlenet : loungeText.openingBattlenet));
  try {
    await openBattlenetGame(game.bnet?.uid ?? '', key === 'details' ? 'details' : 'play');
  } catch (error) {
    show(
      failed(
        errorText(error) === 'battlenet_not_installed' ? loungeText.battlenetNotInstalled : loungeText.battlenetFailed,
      ),
    );
  }
}

export type LaunchKey = 'play' | 'install' | 'details' | 'controller' | 'news' | 'uninstall';

async function launchSteam(game: GameEntry, key: LaunchKey, show: (s: LaunchStatus) => void) {
  show(pending(key === 'play' ? loungeText.startingInSteam : loungeText.openingSteam));
  try {
    const answer = await openSteamGame(game.app_id, key);
    if (answer === true && key === 'play') show(pending(loungeText.startingSteam, STARTING_STEAM_TIMEOUT_MS));
  } catch (error) {
    show(failed(errorText(error) === 'steam_not_installed' ? loungeText.steamNotInstalled : loungeText.steamFailed));
  }
}

/** The status line of one details screen and its launch function; it ends with the screen. */
export function useLaunch(game: GameEntry) {
  const [status, setStatus] = useState<LaunchStatus | null>(null);
  const runningAppId = useStore(loungeStore, (s) => s.runningAppId);
  const alive = useRef(true);
  const launchRun = useRef(0);

  useEffect(() => {
    alive.current = true;
    return () => {
      alive.current = false;
    };
  }, []);

  useEffect(() => {
    if (status?.timeoutMs == null) return;
    const timer = setTimeout(() => setStatus(null), status.timeoutMs);
    return () => clearTimeout(timer);
  }, [status]);

  // A game starting or ending answers the pending text.
  const seenRunning = useRef(runningAppId);
  useEffect(() => {
    if (seenRunning.current === runningAppId) return;
    seenRunning.current = runningAppId;
    setStatus((s) => (s !== null && s.timeoutMs !== null ? null : s));
  }, [runningAppId]);

  const launch = (key: LaunchKey) => {
    const run = ++launchRun.current;
    // Only the newest launch of a screen still on view may set the line.
    const show = (s: LaunchStatus) => {
      if (alive.current && run === launchRun.current) setStatus(s);
    };
    void (game.bnet ? launchBattlenet(game, key, show) : launchSteam(game, key, show));
  };

  return { status: status?.text ?? null, launch };
}
