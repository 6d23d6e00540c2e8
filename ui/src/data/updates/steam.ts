/** Steam and Battle.net control: opening games and pages in the launchers, the download queue, the direct link. */
import { call } from '../call';
import type { ArgsOf } from '../../platform/commands';
import { pseudoAppId } from '../library/games';

export type SteamGameAction = ArgsOf<'open_steam_game'>['action'];
export type BattlenetGameAction = ArgsOf<'open_battlenet_game'>['action'];

/** Resolves with the program's answer: true when a "play" had to start Steam first. */
export const openSteamGame = (appId: number, action: SteamGameAction) => call('open_steam_game', { appId, action });
export const openSteamStorePage = (appId: number) => call('open_steam_store_page', { appId });
export const openBattlenetGame = (uid: string, action: BattlenetGameAction) =>
  call('open_battlenet_game', { uid, action });
export const startSteamUpdates = (appIds: number[]) => call('steam_update_start', { appIds });
export const pauseSteamUpdate = (appId: number) => call('steam_update_pause', { appId });
export const setSteamDirect = (enabled: boolean) => call('steam_direct_set', { enabled });
export const restartSteam = () => call('steam_restart');

/** The running game: Steam's first, then Battle.net's under its pseudo id; a failed Battle.net check is none. */
export async function fetchRunningApp(): Promise<number | null> {
  const steam = await call('steam_running_app_get');
  if (steam !== null) return steam;
  const uid = await call('battlenet_running_get').catch(() => null);
  return uid === null ? null : pseudoAppId(uid);
}
