/** The settings record, the custom background, the sharing of installation sizes, the speed test and ping. */
import { queryOptions, useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { convertFileSrc } from '../../platform/ipc';
import { NEVER_STALE } from '../client';
import { useCallMutation } from '../mutation';
import { keys } from '../keys';

export const settingsOptions = queryOptions({
  queryKey: keys.settings,
  queryFn: () => call('settings_get'),
  staleTime: NEVER_STALE,
});

export function useSettingsQuery() {
  return useQuery(settingsOptions);
}

export const backgroundUrlOptions = queryOptions({
  queryKey: keys.backgroundUrl,
  queryFn: async () => {
    const path = await call('theme_background_path');
    return path === null ? null : convertFileSrc(path);
  },
  staleTime: NEVER_STALE,
});

export function useBackgroundUrlQuery() {
  return useQuery(backgroundUrlOptions);
}

export function useSetCustomBackground() {
  return useCallMutation((path: string) => call('theme_background_set_custom', { path }), {
    stale: [keys.settings, keys.backgroundUrl],
  });
}

export function useClearBackground() {
  return useCallMutation(() => call('theme_background_clear'), { stale: [keys.settings, keys.backgroundUrl] });
}

export const crowdsourceStatusOptions = queryOptions({
  queryKey: keys.crowdsourceStatus,
  queryFn: () => call('installation_sizes_status'),
  staleTime: 30_000,
});

export function useCrowdsourceStatusQuery() {
  return useQuery(crowdsourceStatusOptions);
}

export function useSubmitSizes() {
  return useCallMutation(() => call('installation_sizes_submit'), { stale: [keys.crowdsourceStatus] });
}

export function useSetSizesOptOut() {
  return useCallMutation((optOut: boolean) => call('installation_sizes_opt_out', { optOut }), {
    stale: [keys.crowdsourceStatus],
  });
}

export function useSpeedTestRun() {
  return useCallMutation(() => call('speed_test_run'), { stale: [keys.speedLatest] });
}

export function usePingQuery() {
  return useQuery({ queryKey: keys.ping, queryFn: () => call('ping') });
}
