/**
 * The friends-playing report of a scope, merged with presence when the caller wants it: the full section
 * polls presence, the Library strip and the Lounge do not.
 */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import {
  fetchFreshFriendsPlaying,
  friendsPlayingOptions,
  friendsPresenceOptions,
} from '../../data/friendsPlaying/queries';
import { keys } from '../../data/keys';
import { mergePresence } from './friendsReport';
import type { FriendsScope } from '../../data/group/types';

const PRESENCE_POLL_MS = 60_000;

export function asScope(value: string | undefined): FriendsScope {
  return value === 'friends' ? 'friends' : 'group';
}

export function useFriendsPlayingReport(scope: FriendsScope, withPresence: boolean) {
  const client = useQueryClient();
  const report = useQuery(friendsPlayingOptions(scope));
  const presence = useQuery({
    ...friendsPresenceOptions(scope),
    enabled: withPresence && report.data !== undefined,
    refetchInterval: PRESENCE_POLL_MS,
    retry: 0,
  });
  const presenceData = withPresence ? presence.data : undefined;
  const merged = useMemo(
    () => (report.data && presenceData ? mergePresence(report.data, presenceData) : report.data),
    [report.data, presenceData],
  );

  const [forcing, setForcing] = useState(false);
  const refresh = async () => {
    setForcing(true);
    try {
      const fresh = await fetchFreshFriendsPlaying(scope);
      client.setQueryData(keys.friendsPlaying(scope), fresh);
      void client.invalidateQueries({ queryKey: keys.friendsPresence(scope) });
    } catch {
      // A failed forced refresh keeps the cached report and shows nothing.
    } finally {
      setForcing(false);
    }
  };

  return {
    report: merged,
    isLoading: report.isPending,
    isError: report.isError,
    refreshing: forcing || report.isFetching,
    refresh,
  };
}
