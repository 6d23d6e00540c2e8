/** The records that tests build over and over, with plain defaults; each test names what it cares about. */
import type { GameEntry, InstalledGame } from '../data/types';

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
