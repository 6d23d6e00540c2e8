/** The records of the friends-and-groups and poll commands, as the page reads them. */
import type { ArtRecord, PriceFields } from '../library/types';

export interface Friend {
  steam_id: string;
  persona_name: string;
  avatar_url: string;
  in_group: boolean;
}

export interface GroupMember {
  steam_id: string;
  persona_name: string;
  avatar_url: string;
  added_at: number;
}

export interface MemberPlaying {
  steam_id: string;
  app_id: number;
  game_name: string;
}

export interface SharedOwner {
  steam_id: string;
  playtime_minutes: number;
}

export interface SharedGame {
  app_id: number;
  name: string;
  icon_url: string | null;
  host_installed: boolean;
  installed_count: number;
  total_playtime_minutes: number;
  owners: SharedOwner[];
  all_members_own: boolean;
}

export interface SharedGamesReport {
  games: SharedGame[];
  private_member_ids: string[];
}

export interface PlayingFriend {
  steam_id: string;
  persona_name: string;
  avatar_url: string;
  minutes_2weeks: number;
  playtime_minutes: number;
  playing_now: boolean;
}

export interface ReportDownload {
  status: 'ready' | 'needs_speed_test' | 'size_unknown';
  size_bytes: number | null;
  estimate_seconds: number | null;
  size_source: 'requirement' | 'crowd';
}

export interface PlayingGame extends Required<Pick<ArtRecord, 'cover_url' | 'header_url'>> {
  app_id: number;
  name: string;
  friends: PlayingFriend[];
  minutes_2weeks: number;
  owned: boolean;
  installed: boolean;
  update_pending: boolean;
  price: PriceFields | null;
  download: ReportDownload | null;
}

export interface FriendsPlayingReport {
  games: PlayingGame[];
  friend_count: number;
  hidden_friends: { count: number; names: string[] };
  failed_friends: number;
  fetched_at: number;
}

export interface PresenceEntry {
  steam_id: string;
  app_id: number;
}

export type FriendsScope = 'group' | 'friends';

export interface PollOption {
  appId: number;
  name: string;
  voters: string[];
  owners: string[];
  installedBy: string[];
  suggestedAt: number;
}

export interface Poll {
  pollId: string;
  title: string;
  status: string;
  sessionAt: number | null;
  creatorSteamId: string;
  people: Record<string, { name: string }>;
  participants: unknown[];
  leader: number | null;
  options: PollOption[];
  myBallot: number[];
}

export interface PollCreateInput {
  title: string;
  sessionAt?: number;
  invitees: string[];
  options: Array<{ appId: number; name: string }>;
}

export interface StoreHit {
  appId: number;
  name: string;
}
