/** The records of the library, installed-games, Battle.net and store-metadata commands, as the program returns them. */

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

/**
 * One element of the merged game list: a library game (a Battle.net one under its pseudo app id) with its
 * install state. `bnet` is present only on Battle.net entries.
 */
export interface GameEntry extends LibraryGame {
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
