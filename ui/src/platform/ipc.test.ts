import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { BridgeMissingError, invoke, listen, type CommandArgs, type IpcBridge } from './ipc';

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
    window.__LUMENHAVEN_IPC__ = fake;
  });

  afterEach(() => {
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

  it('rejects, never throws, when the page runs without the program', async () => {
    delete window.__LUMENHAVEN_IPC__;

    const call = invoke('auth_get_current_user');
    const subscription = listen('account-changed', () => {});

    await expect(call).rejects.toBeInstanceOf(BridgeMissingError);
    await expect(subscription).rejects.toBeInstanceOf(BridgeMissingError);
  });
});
