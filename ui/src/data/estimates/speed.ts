/** The last measured connection speed: shown in the settings and behind the updates' time estimates. */
import { queryOptions, useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';

export const speedLatestOptions = queryOptions({
  queryKey: keys.speedLatest,
  queryFn: () => call('speed_test_latest'),
  staleTime: NEVER_STALE,
});

export function useSpeedLatestQuery() {
  return useQuery(speedLatestOptions);
}
