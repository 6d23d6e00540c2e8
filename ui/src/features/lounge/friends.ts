/** The friends-playing report, read without presence for the Lounge's "Friends are playing" list. */
import { useQuery } from '@tanstack/react-query';
import { invokeCommand } from '../../platform/commands';
import { keys } from '../../data/keys';
import type { FriendsGame } from './pivots';

const REPORT_STALE_MS = 3_600_000;

export function useFriendsPlayingGames(scope: string | undefined) {
  const shownScope = scope ?? 'group';
  return useQuery({
    queryKey: keys.friendsPlaying(shownScope),
    queryFn: () => invokeCommand<{ games: FriendsGame[] }>('friends_playing_get', { scope: shownScope, force: false }),
    staleTime: REPORT_STALE_MS,
    retry: 1,
    enabled: scope !== undefined,
    select: (report) => report.games,
  });
}
