/**
 * The fake program's remote server: its status follows remote_set_enabled, device lists can change from
 * one poll to the next, pairing answers a numbered link, and televisions are found and sent to.
 */
import type { PairedDevice, RemoteStatus, Television } from '../data/remote/types';
import type { FamilyHandler } from './fakeProgram';

export const FAKE_REMOTE_PORT = 47_990;

export interface RemoteScript {
  status: RemoteStatus;
  devices: PairedDevice[];
  /** Lists that the next remote_devices_list calls answer, one each; the last one given stays. */
  nextDevices: PairedDevice[][];
  /** The error a start leaves in the status; null lets the server run. */
  startError: string | null;
  pairExpiresIn: number;
  pairings: number;
  tvs: Television[];
  /** The code remote_tv_send rejects with; null sends, and the television becomes a paired device. */
  tvSendError: string | null;
}

export function defaultRemoteScript(): RemoteScript {
  return {
    status: { enabled: false, running: false, port: null, addresses: [], connected: 0, error: null },
    devices: [],
    nextDevices: [],
    startError: null,
    pairExpiresIn: 300,
    pairings: 0,
    tvs: [],
    tvSendError: null,
  };
}

const nowSeconds = () => Math.floor(Date.now() / 1000);

type State = { remote: RemoteScript };

export const remoteHandlers: Record<string, FamilyHandler<State>> = {
  remote_status: (_a, s) => structuredClone(s.remote.status),
  remote_set_enabled(args, s) {
    const enabled = args.enabled === true;
    const running = enabled && s.remote.startError === null;
    s.remote.status = {
      ...s.remote.status,
      enabled,
      running,
      port: running ? FAKE_REMOTE_PORT : null,
      addresses: running ? ['192.168.1.20'] : [],
      connected: running ? s.remote.status.connected : 0,
      error: enabled ? s.remote.startError : null,
    };
    if (enabled && !running) throw 'remote_start_failed';
    return null;
  },
  remote_pair_start(_a, s) {
    if (!s.remote.status.running) throw 'remote_off';
    s.remote.pairings += 1;
    return { url: `lumenhaven-remote://pair?v=1&id=pair-${s.remote.pairings}`, expiresIn: s.remote.pairExpiresIn };
  },
  remote_pair_cancel: () => null,
  remote_devices_list(_a, s) {
    const next = s.remote.nextDevices.shift();
    if (next) s.remote.devices = next;
    return structuredClone(s.remote.devices);
  },
  remote_device_remove(args, s) {
    s.remote.devices = s.remote.devices.filter((d) => d.id !== args.id);
    return null;
  },
  remote_tvs_find: (_a, s) => structuredClone(s.remote.tvs),
  remote_tv_send(args, s) {
    if (s.remote.tvSendError !== null) throw s.remote.tvSendError;
    const tv = s.remote.tvs.find((t) => t.ip === args.ip);
    const id = `roku-${tv?.serial ?? String(args.ip)}`;
    if (!s.remote.devices.some((d) => d.id === id)) {
      s.remote.devices = [
        ...s.remote.devices,
        { id, name: String(args.name), platform: 'roku', pairedAt: nowSeconds(), lastSeenAt: nowSeconds() },
      ];
    }
    return null;
  },
};
