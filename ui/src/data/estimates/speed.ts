/** The last measured connection speed: shown in the settings and behind the updates' time estimates. */
import { useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';

export function useSpeedLatestQuery() {
  return useQuery({
    queryKey: keys.speedLatest,
    queryFn: () => call('speed_test_latest'),
    staleTime: NEVER_STALE,
  });
}
