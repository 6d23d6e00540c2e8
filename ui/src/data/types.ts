/** Records as the program's commands return them. */

export type Accent = 'sky' | 'violet' | 'emerald' | 'rose' | 'amber' | 'slate';
export type TabName = 'library' | 'group' | 'stats';

export type { SettingKey, SettingsRecord } from './settings/record';

export interface UserRecord {
  steam_id: string;
  persona_name: string;
  avatar_url: string | null;
  game_details_private: boolean;
  created_at: number;
}

export interface SessionInfo {
  os: string;
  game_mode: boolean;
  big_picture: boolean;
}

export interface AccountStatus {
  signedIn: boolean;
  steamId: string | null;
  deviceName: string | null;
  features: string[];
  enabledFeatures: string[];
  channel: string | null;
}

export interface ApiKeyResult {
  valid: boolean;
  error: string | null;
}

export interface CrowdsourceStatus {
  client_id: string;
  opt_out: boolean;
  last_submission_at: number | null;
}

export interface LibraryGame {
  app_id: number;
  name: string;
  playtime_minutes: number;
  icon_url: string | null;
  fetched_at: number;
  last_played: number | null;
  playtime_2weeks?: number;
}

export interface LibraryResult {
  games: LibraryGame[];
  fetched_at: number;
  source: 'fresh' | 'cache' | 'stale_cache';
}

export interface InstalledGame {
  app_id: number;
  name: string;
  size_bytes: number | null;
  state_flags: number;
  last_updated: number | null;
  fully_installed: boolean;
  build_id: string | null;
  last_played: number | null;
  bytes_to_download: number | null;
  bytes_downloaded: number | null;
}

export interface BattlenetGame {
  uid: string;
  name: string;
  version: string;
  install_dir: string;
  last_played: number | null;
  cover_url: string | null;
  multiplayer: boolean;
  update_pending: boolean;
}

export interface AppMetadata {
  app_id: number;
  is_multiplayer: boolean | null;
  category_ids: string | null;
  fetched_at: number;
  price_cents: number | null;
  price_currency: string | null;
  discount_percent: number | null;
  price_fetched_at: number | null;
  cover_url: string | null;
  header_url: string | null;
  hero_url: string | null;
  tag_ids: string | null;
  price_region: string | null;
}

export interface MetadataBundleResult {
  entries: AppMetadata[];
  needs_fetch: number[];
}

/** Art of a game: a metadata record, or for a Battle.net game just its cover. */
export interface ArtRecord {
  cover_url?: string | null;
  header_url?: string | null;
  hero_url?: string | null;
}

/** One element of the merged game list. `bnet` is present only on Battle.net entries. */
export interface GameEntry {
  app_id: number;
  name: string;
  playtime_minutes: number;
  icon_url: string | null;
  fetched_at: number;
  last_played: number | null;
  playtime_2weeks?: number;
  installed: boolean;
  size_bytes: number | null;
  bnet?: BattlenetGame;
}

export interface StoreTag {
  tagid: number;
  name: string;
}

export interface StoreAbout {
  description: string;
  developers: string[];
  publishers: string[];
}

export type EstimateStatus = 'ready' | 'needs_speed_test' | 'size_unknown' | 'size_unavailable';

export interface DownloadEstimate {
  status: EstimateStatus;
  estimate_seconds?: number | null;
  sample_count?: number | null;
  mbps?: number | null;
  size_bytes?: number | null;
  size_source?: 'requirement' | 'crowd';
}

export interface MachineGame {
  app_id: number;
  last_played: number;
}

export interface Machine {
  client_id: string;
  machine_name: string;
  platform: string;
  updated_at: number;
  games: MachineGame[];
}

/** The answer of machines_list: the user's machines under play sync, and this installation's id. */
export interface MachinesResult {
  machines: Machine[];
  this_client_id: string;
}

/** The answer of steam_direct_status. */
export interface SteamDirectStatus {
  enabled: boolean;
  marker: boolean;
  connected: boolean;
  steamRunning: boolean;
}

/** The price columns of a game's stored metadata. */
export interface PriceFields {
  price_cents: number | null;
  price_currency: string | null;
  discount_percent: number | null;
  price_fetched_at: number | null;
}

/** A row of the first-seen table: when the program first saw an app in the library. */
export interface FirstSeenRow {
  app_id: number;
  first_seen: number;
}

/** The last speed-test figure the program stored. */
export interface SpeedLatest {
  /** Null when the stored figure was not a finite number. */
  mbps: number | null;
  measured_at: number;
}
