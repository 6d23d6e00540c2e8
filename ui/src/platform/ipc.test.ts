import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  BRIDGE_READY_EVENT,
  BRIDGE_WAIT_MS,
  BridgeMissingError,
  connectProgramBridge,
  convertFileSrc,
  invoke,
  listen,
  setBridge,
  subscribe,
  type CommandArgs,
  type IpcBridge,
} from './ipc';

// Stands in for the program's side of the bridge: scripted command replies and a registry of event
// handlers that the test can fire into.
class FakeBridge implements IpcBridge {
  readonly calls: Array<{ cmd: string; args: CommandArgs }> = [];
  readonly replies = new Map<string, () => Promise<unknown>>();
  private readonly handlers = new Map<string, Set<(payload: unknown) => void>>();

  invoke(cmd: string, args: CommandArgs): Promise<unknown> {
    this.calls.push({ cmd, args });
    const reply = this.replies.get(cmd);
    return reply ? reply() : Promise.reject(`Command ${cmd} not supported`);
  }

  listen(event: string, handler: (payload: unknown) => void): Promise<() => void> {
    const set = this.handlers.get(event) ?? new Set();
    set.add(handler);
    this.handlers.set(event, set);
    return Promise.resolve(() => {
      set.delete(handler);
    });
  }

  emit(event: string, payload: unknown): void {
    for (const handler of this.handlers.get(event) ?? []) {
      handler(payload);
    }
  }
}

describe('ipc over the program bridge', () => {
  let fake: FakeBridge;

  beforeEach(() => {
    fake = new FakeBridge();
    setBridge(fake);
  });

  afterEach(() => {
    setBridge(null);
    delete window.__LUMENHAVEN_IPC__;
  });

  it('sends the command with its arguments, or an empty object, and resolves with the reply', async () => {
    const user = { steam_id: '76561197960287930', persona_name: 'Ada' };
    fake.replies.set('auth_get_current_user', () => Promise.resolve(user));
    fake.replies.set('settings_set', () => Promise.resolve(null));

    await expect(invoke('auth_get_current_user')).resolves.toEqual(user);
    await expect(invoke('settings_set', { key: 'theme', value: 'dark' })).resolves.toBeNull();

    expect(fake.calls).toEqual([
      { cmd: 'auth_get_current_user', args: {} },
      { cmd: 'settings_set', args: { key: 'theme', value: 'dark' } },
    ]);
  });

  it('rejects with the program failure text unchanged', async () => {
    fake.replies.set('games_list', () => Promise.reject('network_error'));

    await expect(invoke('games_list')).rejects.toBe('network_error');
  });

  it('delivers event payloads until unlisten, leaving other subscribers in place', async () => {
    const first: string[] = [];
    const second: string[] = [];
    const stopFirst = await listen<string>('auth://error', (code) => first.push(code));
    await listen<string>('auth://error', (code) => second.push(code));

    fake.emit('auth://error', 'bad_signature');
    fake.emit('account-changed', null);
    stopFirst();
    fake.emit('auth://error', 'auth_timeout');

    expect(first).toEqual(['bad_signature']);
    expect(second).toEqual(['bad_signature', 'auth_timeout']);
  });

  it('queues calls made before the bridge exists and sends them in order once it appears', async () => {
    vi.useFakeTimers();
    try {
      setBridge(null);
      fake.replies.set('ping', () => Promise.resolve('pong'));
      fake.replies.set('session_get', () => Promise.resolve({ os: 'linux' }));

      const first = invoke('ping');
      const second = invoke('session_get');
      await vi.advanceTimersByTimeAsync(BRIDGE_WAIT_MS - 100);
      expect(fake.calls).toEqual([]);

      setBridge(fake);

      await expect(first).resolves.toBe('pong');
      await expect(second).resolves.toEqual({ os: 'linux' });
      expect(fake.calls.map((c) => c.cmd)).toEqual(['ping', 'session_get']);
      // The bounds of the served calls are gone: nothing rejects them later.
      await vi.advanceTimersByTimeAsync(BRIDGE_WAIT_MS);
    } finally {
      vi.useRealTimers();
    }
  });

  it('rejects, never throws, when no bridge appears in time; each call has its own bound', async () => {
    vi.useFakeTimers();
    try {
      setBridge(null);
      const call = invoke('auth_get_current_user');
      const subscription = listen('account-changed', () => {});
      const settled = Promise.allSettled([call, subscription]);
      await vi.advanceTimersByTimeAsync(BRIDGE_WAIT_MS - 1000);
      const later = invoke('ping');
      let laterSettled = false;
      later.catch(() => {}).finally(() => (laterSettled = true));

      await vi.advanceTimersByTimeAsync(1000);

      const [a, b] = await settled;
      expect(a.status === 'rejected' && a.reason instanceof BridgeMissingError).toBe(true);
      expect(b.status === 'rejected' && b.reason instanceof BridgeMissingError).toBe(true);
      expect(laterSettled).toBe(false);
      await vi.advanceTimersByTimeAsync(BRIDGE_WAIT_MS - 1000);
      await expect(later).rejects.toThrow('the program bridge is not available');
    } finally {
      vi.useRealTimers();
    }
  });

  it('connects the program bridge at once when its init script ran first', async () => {
    setBridge(null);
    fake.replies.set('ping', () => Promise.resolve('program'));
    window.__LUMENHAVEN_IPC__ = fake;
    connectProgramBridge();
    await expect(invoke('ping')).resolves.toBe('program');
  });

  it('connects the program bridge when its init script announces it later', async () => {
    setBridge(null);
    fake.replies.set('ping', () => Promise.resolve('program'));
    connectProgramBridge();
    const call = invoke('ping');
    await Promise.resolve();
    expect(fake.calls).toEqual([]);

    window.__LUMENHAVEN_IPC__ = fake;
    window.dispatchEvent(new Event(BRIDGE_READY_EVENT));

    await expect(call).resolves.toBe('program');
  });

  it('subscribe: a stop before the subscription completes still ends it, and nothing is delivered', async () => {
    const got: unknown[] = [];
    const stop = subscribe('account-changed', (p) => got.push(p));
    stop();
    await Promise.resolve();
    await Promise.resolve();
    fake.emit('account-changed', 1);
    expect(got).toEqual([]);
  });
});

describe('convertFileSrc', () => {
  it.each([
    [
      '/home/ada/.local/share/lumenhaven/backgrounds/a b.png',
      'asset://localhost/%2Fhome%2Fada%2F.local%2Fshare%2Flumenhaven%2Fbackgrounds%2Fa%20b.png',
    ],
    ['/tmp/#?%.jpg', 'asset://localhost/%2Ftmp%2F%23%3F%25.jpg'],
  ])('%s is one encoded component', (path, url) => {
    expect(convertFileSrc(path)).toBe(url);
  });
});
