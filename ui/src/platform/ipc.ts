/**
 * The page's only way to the program: commands and events over a bridge. The library is handed its bridge
 * once: main.tsx connects the program's (window.__LUMENHAVEN_IPC__, defined by the program's init script),
 * tests hand in a fake. Calls made before a bridge is there wait for it, so nothing depends on the order in
 * which scripts ran.
 */

/** Arguments of a command: an object whose keys are the command's argument names. */
export type CommandArgs = Record<string, unknown>;

/** Stops an event subscription. */
export type Unlisten = () => void;

/** The bridge object as the program (or a test) defines it. Event handlers receive the event's payload. */
export interface IpcBridge {
  invoke(cmd: string, args: CommandArgs): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): Promise<Unlisten>;
}

declare global {
  interface Window {
    __LUMENHAVEN_IPC__?: IpcBridge;
  }
}

/** No bridge appeared in time: the page runs outside the program (a plain browser). */
export class BridgeMissingError extends Error {
  constructor() {
    super('the program bridge is not available');
    this.name = 'BridgeMissingError';
  }
}

/** How long calls wait for a bridge to appear before they fail. */
export const BRIDGE_WAIT_MS = 5000;

/** Sent on the window by the program's init script once window.__LUMENHAVEN_IPC__ is defined. */
export const BRIDGE_READY_EVENT = 'lumenhaven:ipc-ready';

interface WaitingCall {
  resolve: (bridge: IpcBridge) => void;
  timer: ReturnType<typeof setTimeout>;
}

let current: IpcBridge | null = null;
// Calls waiting for a bridge, in the order they were made; each gives up on its own after BRIDGE_WAIT_MS.
let waiting: WaitingCall[] = [];

/** Gives the library its bridge (null takes it away); calls that wait for one go out in their order. */
export function setBridge(bridge: IpcBridge | null): void {
  current = bridge;
  if (!bridge) return;
  const queued = waiting;
  waiting = [];
  for (const call of queued) {
    clearTimeout(call.timer);
    call.resolve(bridge);
  }
}

/** Hands the program's bridge to the library as soon as the program's init script has defined it. */
export function connectProgramBridge(): void {
  const take = () => {
    if (window.__LUMENHAVEN_IPC__) setBridge(window.__LUMENHAVEN_IPC__);
  };
  if (window.__LUMENHAVEN_IPC__) take();
  else window.addEventListener(BRIDGE_READY_EVENT, take, { once: true });
}

function bridge(): Promise<IpcBridge> {
  if (current) return Promise.resolve(current);
  return new Promise((resolve, reject) => {
    const call: WaitingCall = {
      resolve,
      timer: setTimeout(() => {
        waiting = waiting.filter((other) => other !== call);
        reject(new BridgeMissingError());
      }, BRIDGE_WAIT_MS),
    };
    waiting.push(call);
  });
}

/**
 * Runs a command in the program. Resolves with its reply; rejects with the program's failure value
 * unchanged (a text), or with BridgeMissingError. Never throws synchronously.
 */
export async function invoke<T>(cmd: string, args: CommandArgs = {}): Promise<T> {
  const b = await bridge();
  return (await b.invoke(cmd, args)) as T;
}

/**
 * Subscribes to an event that the program sends to the page. Resolves, once the subscription is in place,
 * with the function that ends it.
 */
export async function listen<T>(event: string, handler: (payload: T) => void): Promise<Unlisten> {
  const b = await bridge();
  return b.listen(event, (payload) => handler(payload as T));
}

/**
 * Subscribes and returns a synchronous stop function for effects: a subscription that completes after the
 * stop is ended at once, and a failure to subscribe is ignored.
 */
export function subscribe<T>(event: string, handler: (payload: T) => void): () => void {
  let stopped = false;
  let unlisten: Unlisten | null = null;
  listen<T>(event, (payload) => {
    if (!stopped) handler(payload);
  }).then(
    (stop) => {
      if (stopped) stop();
      else unlisten = stop;
    },
    () => {},
  );
  return () => {
    stopped = true;
    unlisten?.();
  };
}

/** A text for a rejection value: the code text itself, else an error's message, else its text form. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  if (error && typeof error === 'object' && 'message' in error && typeof error.message === 'string') {
    return error.message;
  }
  return String(error);
}

/** The asset-scheme URL of a local file; the whole path is one encoded component. */
export function convertFileSrc(path: string): string {
  return 'asset://localhost/' + encodeURIComponent(path);
}
