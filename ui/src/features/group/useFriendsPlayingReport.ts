/**
 * The friends-playing report of a scope, merged with presence when the caller wants it: the full section
 * polls presence, the Library strip and the Lounge do not.
 */
import { useQuery, useQueryClient } from '@tanstack/react-query';
import { useMemo, useState } from 'react';
import { invokeCommand } from '../../platform/commands';
import { keys } from '../../data/keys';
import { mergePresence } from './friendsReport';
import type { FriendsPlayingReport, FriendsScope, PresenceEntry } from '../../data/group/types';

const REPORT_STALE_MS = 3_600_000;
const PRESENCE_POLL_MS = 60_000;

export function asScope(value: string | undefined): FriendsScope {
  return value === 'friends' ? 'friends' : 'group';
}

export function useFriendsPlayingReport(scope: FriendsScope, withPresence: boolean) {
  const client = useQueryClient();
  const report = useQuery({
    queryKey: keys.friendsPlaying(scope),
    queryFn: () => invokeCommand<FriendsPlayingReport>('friends_playing_get', { scope, force: false }),
    staleTime: REPORT_STALE_MS,
  });
  const presence = useQuery({
    queryKey: keys.friendsPresence(scope),
    queryFn: () => invokeCommand<PresenceEntry[]>('friends_playing_presence', { scope }),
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
      const fresh = await invokeCommand<FriendsPlayingReport>('friends_playing_get', { scope, force: true });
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
