/**
 * The page's only way to the program: commands and events over the bridge that the program's init script
 * defines as window.__LUMENHAVEN_IPC__ before the page's script runs.
 */

/** Arguments of a command: an object whose keys are the command's argument names. */
export type CommandArgs = Record<string, unknown>;

/** Stops an event subscription. */
export type Unlisten = () => void;

/** The bridge object as the program defines it. Event handlers receive the event's payload. */
export interface IpcBridge {
  invoke(cmd: string, args: CommandArgs): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __LUMENHAVEN_IPC__?: IpcBridge;
  }
}

/** The page runs outside the program (a plain browser), so nothing answers its calls. */
export class BridgeMissingError extends Error {
  constructor() {
    super('the program bridge is not available');
    this.name = 'BridgeMissingError';
  }
}

// Looked up on every call rather than once at load, so nothing depends on when this module was imported.
function bridge(): IpcBridge {
  const found = window.__LUMENHAVEN_IPC__;
  if (!found) {
    throw new BridgeMissingError();
  }
  return found;
}

/**
 * Runs a command in the program. Resolves with its reply; rejects with the program's failure value
 * unchanged (a text), or with BridgeMissingError. Never throws synchronously.
 */
export async function invoke<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  return (await bridge().invoke(cmd, args)) as T;
}

/**
 * Subscribes to an event that the program sends to the page. Resolves, once the subscription is in place,
 * with the function that ends it.
 */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  return bridge().listen(event, (payload) => handler(payload as T));
}
