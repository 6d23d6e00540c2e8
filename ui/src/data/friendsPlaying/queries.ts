/** The friends-playing report of a scope and its presence, as the Group tab, the Library strip and the Lounge read them. */
import { queryOptions } from '@tanstack/react-query';
import { call } from '../call';
import type { FriendsScope } from '../group/types';
import { keys } from '../keys';

const REPORT_STALE_MS = 3_600_000;

/** The cached report; the program answers from its own hour-long cache unless forced. */
export const friendsPlayingOptions = (scope: FriendsScope) =>
  queryOptions({
    queryKey: keys.friendsPlaying(scope),
    queryFn: () => call('friends_playing_get', { scope, force: false }),
    staleTime: REPORT_STALE_MS,
  });

export const friendsPresenceOptions = (scope: FriendsScope) =>
  queryOptions({
    queryKey: keys.friendsPresence(scope),
    queryFn: () => call('friends_playing_presence', { scope }),
  });

/** A report built afresh, past the program's cache. */
export const fetchFreshFriendsPlaying = (scope: FriendsScope) => call('friends_playing_get', { scope, force: true });
