/** The records of the remote-control commands (pairing, paired devices, televisions), as the program returns them. */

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
