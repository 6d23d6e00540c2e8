/**
 * The remote server's status and paired devices, polled every 3 s while an observer is mounted (the Remote
 * section only), and the commands of that section.
 */
import { queryOptions, useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { call } from '../call';
import { keys } from '../keys';
import type { Television } from '../settings/types';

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
  const client = useQueryClient();
  return useMutation<null, unknown, boolean>({
    mutationFn: (enabled) => call('remote_set_enabled', { enabled }),
    onSettled: () => void client.invalidateQueries({ queryKey: keys.remoteStatus }),
  });
}

export function useRemoveDevice() {
  const client = useQueryClient();
  return useMutation<null, unknown, string>({
    mutationFn: (id) => call('remote_device_remove', { id }),
    onSettled: () => {
      void client.invalidateQueries({ queryKey: keys.remoteDevices });
      void client.invalidateQueries({ queryKey: keys.remoteStatus });
    },
  });
}

export const startPairing = () => call('remote_pair_start');
export const cancelPairing = () => call('remote_pair_cancel');
export const findTelevisions = () => call('remote_tvs_find');
export const sendToTelevision = (tv: Television) => call('remote_tv_send', { ip: tv.ip, name: tv.name });
