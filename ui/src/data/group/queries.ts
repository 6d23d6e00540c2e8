/** The group's queries and its add, remove and Join actions. */
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { invokeCommand } from '../../platform/commands';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';
import type { Friend, GroupMember, MemberPlaying, SharedGamesReport } from './types';

const FIVE_MINUTES = 300_000;
const PLAYING_POLL_MS = 60_000;

/** Adding or removing a member changes all four, refreshed in this order. */
const GROUP_KEYS = [keys.groupMembers, keys.groupPlaying, keys.groupFriends, keys.groupShared];

export function useFriendsQuery() {
  return useQuery({
    queryKey: keys.groupFriends,
    queryFn: () => invokeCommand<Friend[]>('friends_list'),
    staleTime: FIVE_MINUTES,
  });
}

export function useMembersQuery() {
  return useQuery({
    queryKey: keys.groupMembers,
    queryFn: () => invokeCommand<GroupMember[]>('group_members_list'),
    staleTime: NEVER_STALE,
  });
}

/** The members list, empty while it loads or after it failed. */
export function useMembers(): GroupMember[] {
  return useMembersQuery().data ?? NO_MEMBERS;
}
const NO_MEMBERS: GroupMember[] = [];

export function useSharedGamesQuery() {
  return useQuery({
    queryKey: keys.groupShared,
    queryFn: () => invokeCommand<SharedGamesReport>('group_shared_games'),
    staleTime: FIVE_MINUTES,
  });
}

export function useGroupPlayingQuery(hasMembers: boolean) {
  return useQuery({
    queryKey: keys.groupPlaying,
    queryFn: () => invokeCommand<MemberPlaying[]>('group_playing_get'),
    enabled: hasMembers,
    refetchInterval: PLAYING_POLL_MS,
  });
}

function useGroupChange<TArgs>(run: (args: TArgs) => Promise<unknown>) {
  const client = useQueryClient();
  return useMutation<unknown, unknown, TArgs>({
    mutationFn: run,
    onSuccess: () => {
      for (const queryKey of GROUP_KEYS) void client.invalidateQueries({ queryKey });
    },
  });
}

/** One add at a time, from a friend row or the form; its last failure is shown under the form. */
export function useAddFriend() {
  return useGroupChange((input: string) => invokeCommand<GroupMember>('friend_add', { input }));
}

export function useRemoveFriend() {
  return useGroupChange((steamId: string) => invokeCommand<null>('friend_remove', { steamId }));
}

/** Joins a friend's game through Steam; rejects with the program's code. */
export const joinFriendGame = (steamId: string) => invokeCommand('open_steam_friend_game', { steamId });
