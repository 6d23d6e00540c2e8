/** Records of the commands only the Settings overlay calls, as the program returns them. */
import type { SpeedLatest } from '../types';

export interface SpeedRunResult extends SpeedLatest {
  bytes_received: number;
  elapsed_ms: number;
  samples: Array<number | null>;
}

export interface SizesSubmitResult {
  submitted: number;
  skipped: number;
  failed: number;
  opted_out: boolean;
}

export interface DeviceCode {
  deviceCode: string;
  userCode: string;
  verifyUrl: string;
  verifyUrlComplete: string;
  interval: number;
  expiresIn: number;
}

export type PollStatus = 'approved' | 'pending' | 'expired';

export interface PingAnswer {
  name: string;
  version: string;
}

export interface RemoteStatus {
  enabled: boolean;
  running: boolean;
  port: number | null;
  addresses: string[];
  connected: number;
  error: string | null;
}

export interface PairingCode {
  url: string;
  expiresIn: number;
}

export interface PairedDevice {
  id: string;
  name: string;
  platform: string;
  pairedAt: number;
  lastSeenAt: number | null;
}

export interface Television {
  ip: string;
  name: string;
  model: string;
  serial: string;
  hasChannel: boolean;
}
