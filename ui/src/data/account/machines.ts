/** The user's machines under play sync, for the Stats tab and the play-sync setting. */
import { useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { keys } from '../keys';

export function useMachinesQuery(enabled: boolean) {
  return useQuery({
    queryKey: keys.machines,
    queryFn: () => call('machines_list'),
    staleTime: 300_000,
    retry: 0,
    enabled,
  });
}
