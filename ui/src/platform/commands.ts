/**
 * Typed calls of the program's commands. The names, modes and argument keys live in commands.json, which
 * the program's own tests compare with its command table; the argument types below follow it.
 */
import manifest from './commands.json';
import { invoke } from './ipc';

export type CommandName = keyof typeof manifest;

export type ArgType = 'text' | 'boolean' | 'u32' | 'u32_list' | 'enum' | 'json' | 'record' | 'record_list';

export interface ManifestArg {
  key: string;
  type: ArgType;
  optional?: boolean;
  names?: string[];
}

export interface ManifestEntry {
  mode: 'sync' | 'async';
  args: ManifestArg[];
}

export const commandManifest = manifest as unknown as Record<CommandName, ManifestEntry>;

type SteamAction = 'play' | 'news' | 'details' | 'install' | 'downloads' | 'uninstall' | 'controller';

/** Argument objects of the commands that take any; the others take none. */
interface ArgsWith {
  friend_remove: { steamId: string };
  open_steam_friend_game: { steamId: string };
  open_external: { url: string };
  tray_playing_set: { name: string | null };
  settings_set: { key: string; value: string };
  theme_background_set_custom: { path: string };
  library_get: { forceRefresh: boolean };
  app_metadata_get: { appIds: number[] };
  app_metadata_refresh: { appIds: number[] };
  app_price_refresh: { appId: number };
  store_about_get: { appId: number };
  open_steam_game: { appId: number; action: SteamAction };
  open_battlenet_game: { uid: string; action: 'play' | 'details' };
  steam_direct_set: { enabled: boolean };
  steam_update_start: { appIds: number[] };
  steam_update_pause: { appId: number };
  open_steam_store_page: { appId: number };
  api_key_set: { key: string };
  auth_sign_out: { forgetApiKey: boolean };
  friends_playing_get: { scope: string; force: boolean };
  friends_playing_presence: { scope: string };
  friend_add: { input: string };
  poll_get: { pollId: string };
  poll_create: { input: unknown };
  poll_suggest: { pollId: string; appId: number; name: string };
  poll_ballot: { pollId: string; appIds: number[] };
  poll_report: { pollId: string; appIds: number[] };
  poll_close: { pollId: string };
  store_search: { term: string };
  download_estimate_get: { appId: number };
  installation_sizes_opt_out: { optOut: boolean };
  remote_set_enabled: { enabled: boolean };
  remote_device_remove: { id: string };
  remote_tv_send: { ip: string; name: string };
  lighting_govee_key_set: { key: string | null };
  lighting_auto_palette: { appId: number };
  lighting_calibration_set: { corrections: unknown[] };
  lighting_calibrate: { view: unknown };
  lighting_theme_get: { appId: number };
  lighting_theme_set: { appId: number; theme: unknown };
  lighting_preview: { theme: unknown };
  lighting_select: { appId: number | null };
}

export type ArgsOf<N extends CommandName> = N extends keyof ArgsWith ? ArgsWith[N] : Record<string, never>;

/** Runs a command; rejects with the program's code text (or the framework's refusal text). */
export function invokeCommand<T = unknown, N extends CommandName = CommandName>(
  name: N,
  ...args: N extends keyof ArgsWith ? [ArgsOf<N>] : [] | [Record<string, never>]
): Promise<T> {
  return invoke<T>(name, (args[0] ?? {}) as Record<string, unknown>);
}
