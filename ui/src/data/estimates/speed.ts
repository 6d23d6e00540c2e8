/** The last measured connection speed: shown in the settings and behind the updates' time estimates. */
import { useQuery } from '@tanstack/react-query';
import { invokeCommand } from '../../platform/commands';
import { NEVER_STALE } from '../client';
import { keys } from '../keys';

export interface SpeedLatest {
  /** Null when the stored figure was not a finite number. */
  mbps: number | null;
  measured_at: number;
}

export function useSpeedLatestQuery() {
  return useQuery({
    queryKey: keys.speedLatest,
    queryFn: () => invokeCommand<SpeedLatest | null>('speed_test_latest'),
    staleTime: NEVER_STALE,
  });
}
