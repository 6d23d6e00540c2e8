import { afterEach, describe, expect, it, vi } from 'vitest';
import { createQueryClient } from '../data/client';
import { keys } from '../data/keys';
import { installFakeBridge, removeFakeBridge } from '../testing/fakeBridge';
import { fetchGateQueries } from './startGates';

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('fetchGateQueries', () => {
  it('settles once the three answers are cached, without waiting for its limit', async () => {
    const bridge = installFakeBridge();
    const client = createQueryClient();
    await fetchGateQueries(client, 60_000);
    expect(bridge.calls.map((c) => c.cmd).sort()).toEqual(['api_key_status', 'auth_get_current_user', 'settings_get']);
    for (const key of [keys.apiKeyStatus, keys.currentUser, keys.settings]) {
      expect(client.getQueryState(key)?.status, JSON.stringify(key)).toBe('success');
    }
  });

  it('settles at its limit while an answer is missing, which the root then waits for', async () => {
    vi.useFakeTimers();
    const bridge = installFakeBridge();
    bridge.hold('settings_get');
    const client = createQueryClient();
    let settled = false;
    void fetchGateQueries(client, 300).then(() => (settled = true));
    await vi.advanceTimersByTimeAsync(299);
    expect(settled).toBe(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(settled).toBe(true);
    expect(client.getQueryState(keys.settings)?.fetchStatus).toBe('fetching');
  });
});
