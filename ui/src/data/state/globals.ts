/** Two of the page-wide stores: application update and details request (the Lounge keeps its own). */
import type { Update } from '../../platform/plugins';
import { createStore } from './store';

export type CheckState = 'idle' | 'checking' | 'available' | 'up_to_date' | 'error';

export interface AppUpdateState {
  checkState: CheckState;
  availableUpdate: Update | null;
  errorMessage: string | null;
  isInstalling: boolean;
  downloadedBytes: number;
  contentLength: number | null;
  isDismissed: boolean;
  /**
   * The last install attempt of the held update failed. Kept apart from checkState: a failed check also
   * sets "error" and keeps the held update, and must not bring up the prompt as an install failure.
   */
  installFailed: boolean;
}

export const appUpdateStore = createStore<AppUpdateState>(() => ({
  checkState: 'idle',
  availableUpdate: null,
  errorMessage: null,
  isInstalling: false,
  downloadedBytes: 0,
  contentLength: null,
  isDismissed: false,
  installFailed: false,
}));

export const appUpdateActions = {
  setChecking: () =>
    appUpdateStore.set({ checkState: 'checking', errorMessage: null, isDismissed: false, installFailed: false }),
  setAvailable: (update: Update) =>
    appUpdateStore.set({ checkState: 'available', availableUpdate: update, errorMessage: null, installFailed: false }),
  setUpToDate: () =>
    appUpdateStore.set({ checkState: 'up_to_date', availableUpdate: null, errorMessage: null, installFailed: false }),
  setError: (message: string) => appUpdateStore.set({ checkState: 'error', errorMessage: message }),
  setInstalling: (flag: boolean) => appUpdateStore.set({ isInstalling: flag }),
  setDownloadProgress: (downloaded: number, total: number | null) =>
    appUpdateStore.set({ downloadedBytes: downloaded, contentLength: total }),
  setInstallFailed: (flag: boolean) => appUpdateStore.set({ installFailed: flag }),
  dismiss: () => appUpdateStore.set({ isDismissed: true }),
  reset: () => appUpdateStore.reset(),
};

export interface DetailsRequestState {
  detailsRequest: number | null;
}

export const detailsRequestStore = createStore<DetailsRequestState>(() => ({ detailsRequest: null }));

export const requestDetails = (appId: number | null) => detailsRequestStore.set({ detailsRequest: appId });
