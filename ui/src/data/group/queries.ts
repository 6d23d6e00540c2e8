/** The group's queries and its add, remove and Join actions. */
import { queryOptions, useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';
import type { GroupMember } from './types';

const FIVE_MINUTES = 300_000;
const PLAYING_POLL_MS = 60_000;

/** Adding or removing a member changes all four, refreshed in this order. */
const GROUP_KEYS = [keys.groupMembers, keys.groupPlaying, keys.groupFriends, keys.groupShared];

export const friendsOptions = queryOptions({
  queryKey: keys.groupFriends,
  queryFn: () => call('friends_list'),
  staleTime: FIVE_MINUTES,
});

export function useFriendsQuery() {
  return useQuery(friendsOptions);
}

export const membersOptions = queryOptions({
  queryKey: keys.groupMembers,
  queryFn: () => call('group_members_list'),
  staleTime: NEVER_STALE,
});

export function useMembersQuery() {
  return useQuery(membersOptions);
}

/** The members list, empty while it loads or after it failed. */
export function useMembers(): GroupMember[] {
  return useMembersQuery().data ?? NO_MEMBERS;
}
const NO_MEMBERS: GroupMember[] = [];

export const sharedGamesOptions = queryOptions({
  queryKey: keys.groupShared,
  queryFn: () => call('group_shared_games'),
  staleTime: FIVE_MINUTES,
});

export function useSharedGamesQuery() {
  return useQuery(sharedGamesOptions);
}

export function useGroupPlayingQuery(hasMembers: boolean) {
  return useQuery({
    queryKey: keys.groupPlaying,
    queryFn: () => call('group_playing_get'),
    enabled: hasMembers,
    refetchInterval: PLAYING_POLL_MS,
  });
}

/** One add at a time, from a friend row or the form; its last failure is shown under the form. */
export function useAddFriend() {
  return useCallMutation((input: string) => call('friend_add', { input }), { stale: GROUP_KEYS });
}

export function useRemoveFriend() {
  return useCallMutation((steamId: string) => call('friend_remove', { steamId }), { stale: GROUP_KEYS });
}

/** Joins a friend's game through Steam; rejects with the program's code. */
export const joinFriendGame = (steamId: string) => call('open_steam_friend_game', { steamId });
