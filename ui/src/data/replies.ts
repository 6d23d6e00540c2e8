/**
 * What each command answers, as the page reads it: the reply type of a typed call, looked up from the
 * command's name, so that no call site names a reply type and every call's arguments are checked. A
 * command missing here answers `unknown`.
 */
import type {
  Friend,
  FriendsPlayingReport,
  GroupMember,
  MemberPlaying,
  Poll,
  PresenceEntry,
  SharedGamesReport,
  StoreHit,
} from './group/types';
import type { Correction, LightingDiscovery, LightingStatus, Theme } from './lighting/types';
import type { AccountStatus, ApiKeyResult, DeviceCode, MachinesResult, PollStatus, UserRecord } from './account/types';
import type {
  CrowdsourceStatus,
  DownloadEstimate,
  SizesSubmitResult,
  SpeedLatest,
  SpeedRunResult,
} from './estimates/types';
import type { PairedDevice, PairingCode, RemoteStatus, Television } from './remote/types';
import type { PingAnswer, SessionInfo } from './settings/types';
import type {
  AppMetadata,
  BattlenetGame,
  FirstSeenRow,
  InstalledGame,
  LibraryResult,
  MetadataBundleResult,
  StoreAbout,
  StoreTag,
} from './library/types';
import type { SettingsRecord } from './types';
import type { DirectStatus, DownloadsAnswer } from './updates/types';

export interface CommandReplies {
  account_sign_in_poll: { status: PollStatus };
  account_sign_in_start: DeviceCode;
  account_sign_out: null;
  account_status: AccountStatus;
  api_key_set: ApiKeyResult;
  api_key_status: { present: boolean };
  app_metadata_get: MetadataBundleResult;
  app_metadata_refresh: unknown;
  app_price_refresh: AppMetadata;
  auth_get_current_user: UserRecord | null;
  auth_sign_in_start: string;
  auth_sign_out: null;
  battlenet_games_get: BattlenetGame[];
  battlenet_running_get: string | null;
  download_estimate_get: DownloadEstimate | null;
  friend_add: GroupMember;
  friend_remove: null;
  friends_list: Friend[];
  friends_playing_get: FriendsPlayingReport;
  friends_playing_presence: PresenceEntry[];
  gamepads_present: boolean;
  games_first_seen_get: FirstSeenRow[];
  group_members_list: GroupMember[];
  group_playing_get: MemberPlaying[];
  group_shared_games: SharedGamesReport;
  installation_sizes_opt_out: null;
  installation_sizes_status: CrowdsourceStatus;
  installation_sizes_submit: SizesSubmitResult;
  installed_games_get: InstalledGame[];
  library_get: LibraryResult;
  lighting_auto_palette: string[] | null;
  lighting_calibrate: null;
  lighting_calibration_get: Correction[];
  lighting_calibration_set: null;
  lighting_discover: LightingDiscovery;
  lighting_govee_key_set: null;
  lighting_preview: null;
  lighting_select: null;
  lighting_status: LightingStatus;
  lighting_theme_get: Theme | null;
  lighting_theme_set: null;
  lighting_wallpaper_colors: string[];
  machines_list: MachinesResult;
  open_steam_game: boolean | null;
  ping: PingAnswer;
  poll_ballot: Poll;
  poll_close: Poll;
  poll_create: Poll;
  poll_get: Poll;
  poll_report: Poll;
  poll_suggest: Poll;
  polls_list: Poll[];
  remote_device_remove: null;
  remote_devices_list: PairedDevice[];
  remote_pair_cancel: null;
  remote_pair_start: PairingCode;
  remote_set_enabled: null;
  remote_status: RemoteStatus;
  remote_tv_send: null;
  remote_tvs_find: Television[];
  session_get: SessionInfo;
  settings_get: SettingsRecord;
  speed_test_latest: SpeedLatest | null;
  speed_test_run: SpeedRunResult;
  steam_direct_status: DirectStatus;
  steam_downloads_get: DownloadsAnswer;
  steam_running_app_get: number | null;
  steam_update_start: null;
  store_about_get: StoreAbout | null;
  store_search: StoreHit[];
  store_tags_get: StoreTag[];
  theme_background_clear: null;
  theme_background_path: string | null;
  theme_background_set_custom: null;
}
