/**
 * The page's only way to the program: commands and events over a bridge. The program's init script defines
 * window.__LUMENHAVEN_IPC__; tests inject window.__LH_TEST_BRIDGE__, which wins when both exist. Calls made
 * before a bridge exists wait for it, so nothing depends on the order in which scripts ran.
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
    __LH_TEST_BRIDGE__?: IpcBridge;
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
const BRIDGE_POLL_MS = 25;

function currentBridge(): IpcBridge | undefined {
  return window.__LH_TEST_BRIDGE__ ?? window.__LUMENHAVEN_IPC__;
}

// Calls waiting for a bridge, in the order they were made; flushed together once one shows up.
let waiting: Array<{ resolve: (bridge: IpcBridge) => void; reject: (error: unknown) => void }> = [];
let pollTimer: ReturnType<typeof setInterval> | null = null;
let waitStarted = 0;

function stopPolling(): void {
  if (pollTimer !== null) {
    clearInterval(pollTimer);
    pollTimer = null;
  }
}

function pollForBridge(): void {
  const found = currentBridge();
  const queued = waiting;
  if (found) {
    waiting = [];
    stopPolling();
    for (const call of queued) call.resolve(found);
  } else if (Date.now() - waitStarted >= BRIDGE_WAIT_MS) {
    waiting = [];
    stopPolling();
    for (const call of queued) call.reject(new BridgeMissingError());
  }
}

function bridge(): Promise<IpcBridge> {
  const found = currentBridge();
  if (found) return Promise.resolve(found);
  return new Promise((resolve, reject) => {
    waiting.push({ resolve, reject });
    if (pollTimer === null) {
      waitStarted = Date.now();
      pollTimer = setInterval(pollForBridge, BRIDGE_POLL_MS);
    }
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
