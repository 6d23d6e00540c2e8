/**
 * The remote server's status and paired devices, polled every 3 s while an observer is mounted (the Remote
 * section only), and the commands of that section.
 */
import { queryOptions, useQuery } from '@tanstack/react-query';
import { call } from '../call';
import { keys } from '../keys';
import { useCallMutation } from '../mutation';
import type { Television } from './types';

export const REMOTE_POLL_MS = 3000;

export const remoteStatusOptions = queryOptions({
  queryKey: keys.remoteStatus,
  queryFn: () => call('remote_status'),
  refetchInterval: REMOTE_POLL_MS,
});

export function useRemoteStatusQuery() {
  return useQuery(remoteStatusOptions);
}

export const remoteDevicesOptions = queryOptions({
  queryKey: keys.remoteDevices,
  queryFn: () => call('remote_devices_list'),
  refetchInterval: REMOTE_POLL_MS,
});

export function useRemoteDevicesQuery() {
  return useQuery(remoteDevicesOptions);
}

/** Re-reads the status whether the switch succeeded or not: the status says what really happened. */
export function useSetRemoteEnabled() {
  return useCallMutation((enabled: boolean) => call('remote_set_enabled', { enabled }), {
    staleEitherWay: [keys.remoteStatus],
  });
}

export function useRemoveDevice() {
  return useCallMutation((id: string) => call('remote_device_remove', { id }), {
    staleEitherWay: [keys.remoteDevices, keys.remoteStatus],
  });
}

export const startPairing = () => call('remote_pair_start');
export const cancelPairing = () => call('remote_pair_cancel');
export const findTelevisions = () => call('remote_tvs_find');
export const sendToTelevision = (tv: Television) => call('remote_tv_send', { ip: tv.ip, name: tv.name });
