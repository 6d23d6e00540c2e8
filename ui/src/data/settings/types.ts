/** The records of the session and ping commands the Settings overlay reads, as the program returns them. */

export interface SessionInfo {
  os: string;
  game_mode: boolean;
  big_picture: boolean;
}

export interface PingAnswer {
  name: string;
  version: string;
}
