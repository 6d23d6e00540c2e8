/** The wire types of Steam's download queue and of the direct-updates link. */

export interface DownloadOverview {
  appId: number;
  phase: string;
  paused: boolean;
  networkBytesPerSecond: number;
  discBytesPerSecond: number;
  percent: number;
  etaSeconds: number | null;
}

export interface DownloadItem {
  appId: number;
  active: boolean;
  paused: boolean;
  completed: boolean;
  queueIndex: number;
  downloadedBytes: number;
  totalBytes: number;
  percent: number;
  etaSeconds: number | null;
}

/** The answer of steam_downloads_get. */
export interface DownloadsAnswer {
  overview: DownloadOverview;
  items: DownloadItem[];
}

/** The answer of steam_direct_status. */
export interface DirectStatus {
  enabled: boolean;
  marker: boolean;
  connected: boolean;
  steamRunning: boolean;
}
