/** The records of the account, sign-in and play-sync commands, as the program returns them. */

export interface UserRecord {
  steam_id: string;
  persona_name: string;
  avatar_url: string | null;
  game_details_private: boolean;
  created_at: number;
}

export interface AccountStatus {
  signedIn: boolean;
  steamId: string | null;
  deviceName: string | null;
  features: string[];
  enabledFeatures: string[];
  channel: string | null;
}

export interface ApiKeyResult {
  valid: boolean;
  error: string | null;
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

export interface MachineGame {
  app_id: number;
  last_played: number;
}

export interface Machine {
  client_id: string;
  machine_name: string;
  platform: string;
  updated_at: number;
  games: MachineGame[];
}

/** The answer of machines_list: the user's machines under play sync, and this installation's id. */
export interface MachinesResult {
  machines: Machine[];
  this_client_id: string;
}
