/** The records that tests build over and over, with plain defaults; each test names what it cares about. */
import type { AppMetadata, GameEntry, InstalledGame } from '../data/library/types';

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
