/** The records that tests build over and over, with plain defaults; each test names what it cares about. */
import type { AppMetadata, BattlenetGame, GameEntry, InstalledGame } from '../data/library/types';
import type { DirectStatus, DownloadItem, DownloadOverview } from '../data/updates/types';

/** A Steam game of the merged list: "Game N", never played, not installed. */
export const gameEntry = (app_id: number, extra: Partial<GameEntry> = {}): GameEntry => ({
  app_id,
  name: `Game ${app_id}`,
  playtime_minutes: 0,
  icon_url: null,
  fetched_at: 1,
  last_played: null,
  installed: false,
  size_bytes: null,
  ...extra,
});

/** A fully installed Steam game as the program reads it from Steam's manifests: "Installed N", 1 byte. */
export const installedGame = (app_id: number, extra: Partial<InstalledGame> = {}): InstalledGame => ({
  app_id,
  name: `Installed ${app_id}`,
  size_bytes: 1,
  state_flags: 4,
  last_updated: null,
  fully_installed: true,
  build_id: null,
  last_played: null,
  bytes_to_download: null,
  bytes_downloaded: null,
  ...extra,
});

/** An installed Steam game that awaits an update (state flags 6: installed, update required). */
export const steamUpdate = (app_id: number, name: string, extra: Partial<InstalledGame> = {}): InstalledGame =>
  installedGame(app_id, { name, state_flags: 6, ...extra });

/** A Battle.net game as the program finds it installed: up to date, single-player, no art, never played. */
export const battlenetGame = (uid: string, name: string, extra: Partial<BattlenetGame> = {}): BattlenetGame => ({
  uid,
  name,
  version: '1',
  install_dir: '/',
  last_played: null,
  cover_url: null,
  multiplayer: false,
  update_pending: false,
  ...extra,
});

/** A Battle.net game that awaits an update, with its cover art. */
export const battlenetUpdate = (uid: string, name: string, extra: Partial<BattlenetGame> = {}): BattlenetGame =>
  battlenetGame(uid, name, {
    version: '1.0',
    install_dir: `/games/${uid}`,
    cover_url: `https://art.example/${uid}.jpg`,
    update_pending: true,
    ...extra,
  });

/** Steam's download overview with nothing downloading. */
export const downloadOverview = (extra: Partial<DownloadOverview> = {}): DownloadOverview => ({
  appId: 0,
  phase: 'None',
  paused: false,
  networkBytesPerSecond: 0,
  discBytesPerSecond: 0,
  percent: 0,
  etaSeconds: null,
  ...extra,
});

/** An entry of Steam's download queue: not queued, nothing downloaded. */
export const downloadItem = (appId: number, extra: Partial<DownloadItem> = {}): DownloadItem => ({
  appId,
  active: false,
  paused: false,
  completed: false,
  queueIndex: -1,
  downloadedBytes: 0,
  totalBytes: 0,
  percent: 0,
  etaSeconds: null,
  ...extra,
});

/** Direct updates switched on, with Steam running and connected. */
export const connectedStatus: DirectStatus = { enabled: true, marker: true, connected: true, steamRunning: true };

/** A game's stored metadata with nothing known: no categories, tags, price or art. */
export const appMetadata = (app_id: number, extra: Partial<AppMetadata> = {}): AppMetadata => ({
  app_id,
  is_multiplayer: null,
  category_ids: null,
  tag_ids: null,
  fetched_at: 1,
  price_cents: null,
  price_currency: null,
  discount_percent: null,
  price_fetched_at: null,
  cover_url: null,
  header_url: null,
  hero_url: null,
  price_region: null,
  ...extra,
});
