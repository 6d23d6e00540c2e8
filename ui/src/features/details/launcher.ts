/** Launcher actions of the details dialog: which command each runs, and the texts of their failures. */
import { detailsText } from '../../texts/details';
import type { DetailsRecord } from './detailsRecord';
import { openBattlenetGame, openSteamGame } from '../../data/updates/steam';

export type LauncherAction = 'play' | 'install' | 'details' | 'news' | 'uninstall';

/** Runs an action for a Steam game, or its Battle.net form: "details" stays, everything else plays. */
export function runLauncherAction(
  record: Pick<DetailsRecord, 'appId' | 'battlenet'>,
  action: LauncherAction,
): Promise<unknown> {
  if (record.battlenet) {
    return openBattlenetGame(record.battlenet.uid, action === 'details' ? 'details' : 'play');
  }
  return openSteamGame(record.appId, action);
}

export function launcherErrorText(isBattlenet: boolean, code: unknown): string {
  const text = String(code);
  if (isBattlenet)
    return text === 'battlenet_not_installed' ? detailsText.battlenetNotInstalled : detailsText.battlenetFailed;
  return text === 'steam_not_installed' ? detailsText.steamNotInstalled : detailsText.steamFailed;
}
