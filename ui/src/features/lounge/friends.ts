/** The friends-playing report, read without presence for the Lounge's "Friends are playing" list. */
import { useQuery } from '@tanstack/react-query';
import { friendsPlayingOptions } from '../../data/friendsPlaying/queries';
import type { FriendsScope } from '../../data/group/types';

export function useFriendsPlayingGames(scope: string | undefined) {
  const shownScope: FriendsScope = scope === 'friends' ? 'friends' : 'group';
  return useQuery({
    ...friendsPlayingOptions(shownScope),
    retry: 1,
    enabled: scope !== undefined,
    select: (report) => report.games,
  });
}
