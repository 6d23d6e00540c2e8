/**
 * The application-update control over the page-wide update state: a check, the install with progress and
 * restart, and (for the page root only) the automatic daily check, at most once per page load.
 */
import { useQueryClient, type QueryClient } from '@tanstack/react-query';
import { useEffect } from 'react';
import type { SettingsRecord } from '../types';
import { errorText } from '../../platform/ipc';
import { processControl, updater, type Update } from '../../platform/plugins';
import { appUpdateActions, appUpdateStore } from '../state/globals';
import { useStore } from '../state/store';
import { writeSettingValue } from '../settings/writer';
import { useSettingsQuery } from '../settings/queries';

const DAY_SECONDS = 86400;

export async function runCheck(client: QueryClient): Promise<void> {
  appUpdateActions.setChecking();
  try {
    const update = await updater.check();
    if (update) appUpdateActions.setAvailable(update);
    else appUpdateActions.setUpToDate();
  } catch (error) {
    appUpdateActions.setError(errorText(error));
  }
  await writeSettingValue(client, 'last_update_check_at', Math.floor(Date.now() / 1000)).catch(() => {});
}

export async function installAndRelaunch(update: Update): Promise<void> {
  appUpdateActions.setInstalling(true);
  appUpdateActions.setInstallFailed(false);
  appUpdateActions.setDownloadProgress(0, null);
  try {
    let total: number | null = null;
    let downloaded = 0;
    await updater.downloadAndInstall(update, (event) => {
      if (event.event === 'Started') {
        total = event.data.contentLength ?? null;
        appUpdateActions.setDownloadProgress(0, total);
      } else if (event.event === 'Progress') {
        downloaded += event.data.chunkLength;
        appUpdateActions.setDownloadProgress(downloaded, total);
      }
    });
    await processControl.relaunch();
  } catch (error) {
    appUpdateActions.setError(errorText(error));
    appUpdateActions.setInstallFailed(true);
    appUpdateActions.setInstalling(false);
  }
}

// Whether this page load has run its automatic check. A module value on purpose: the page root may be
// remounted, but the check belongs to the page's life.
let automaticCheckStarted = false;

/** Lets tests start a fresh page life. */
export function resetAutomaticCheckForTests(): void {
  automaticCheckStarted = false;
}

function dueForCheck(settings: SettingsRecord, nowSeconds: number): boolean {
  if (!settings.auto_update_check) return false;
  const last = settings.last_update_check_at;
  return last === null || nowSeconds - last >= DAY_SECONDS;
}

export function useAppUpdateControl(automatic: boolean) {
  const client = useQueryClient();
  const state = useStore(appUpdateStore, (s) => s);
  const settings = useSettingsQuery();
  const record = settings.data;
  useEffect(() => {
    if (!automatic || automaticCheckStarted || !record) return;
    if (!dueForCheck(record, Math.floor(Date.now() / 1000))) return;
    automaticCheckStarted = true;
    void runCheck(client);
  }, [automatic, record, client]);
  return {
    ...state,
    runCheck: () => runCheck(client),
    installAndRelaunch,
    dismiss: appUpdateActions.dismiss,
  };
}
