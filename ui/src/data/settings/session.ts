/** The desktop session: the system, and whether Steam's game mode or Big Picture is on. */
import { queryOptions, useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';

export const sessionOptions = queryOptions({
  queryKey: keys.session,
  queryFn: () => call('session_get'),
  staleTime: NEVER_STALE,
});

export function useSessionQuery() {
  return useQuery(sessionOptions);
}
