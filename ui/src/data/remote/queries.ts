/**
 * The remote server's status and paired devices, polled every 3 s while an observer is mounted (the Remote
 * section only), and the commands of that section.
 */
import { useMutation, useQuery, useQueryClient } from '@tanstack/react-query';
import { invokeCommand } from '../../platform/commands';
import { keys } from '../keys';
import type { PairedDevice, PairingCode, RemoteStatus, Television } from '../settings/types';

export const REMOTE_POLL_MS = 3000;

export function useRemoteStatusQuery() {
  return useQuery({
    queryKey: keys.remoteStatus,
    queryFn: () => invokeCommand<RemoteStatus>('remote_status'),
    refetchInterval: REMOTE_POLL_MS,
  });
}

export function useRemoteDevicesQuery() {
  return useQuery({
    queryKey: keys.remoteDevices,
    queryFn: () => invokeCommand<PairedDevice[]>('remote_devices_list'),
    refetchInterval: REMOTE_POLL_MS,
  });
}

/** Re-reads the status whether the switch succeeded or not: the status says what really happened. */
export function useSetRemoteEnabled() {
  const client = useQueryClient();
  return useMutation<null, unknown, boolean>({
    mutationFn: (enabled) => invokeCommand<null>('remote_set_enabled', { enabled }),
    onSettled: () => void client.invalidateQueries({ queryKey: keys.remoteStatus }),
  });
}

export function useRemoveDevice() {
  const client = useQueryClient();
  return useMutation<null, unknown, string>({
    mutationFn: (id) => invokeCommand<null>('remote_device_remove', { id }),
    onSettled: () => {
      void client.invalidateQueries({ queryKey: keys.remoteDevices });
      void client.invalidateQueries({ queryKey: keys.remoteStatus });
    },
  });
}

export const startPairing = () => invokeCommand<PairingCode>('remote_pair_start');
export const cancelPairing = () => invokeCommand<null>('remote_pair_cancel');
export const findTelevisions = () => invokeCommand<Television[]>('remote_tvs_find');
export const sendToTelevision = (tv: Television) =>
  invokeCommand<null>('remote_tv_send', { ip: tv.ip, name: tv.name });
