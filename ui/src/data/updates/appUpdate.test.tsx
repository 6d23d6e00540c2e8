import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import { keys } from '../keys';
import { appUpdateStore } from '../state/globals';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { freshPage, renderHookIn } from '../../testing/render';
import { defaultSettings } from '../../testing/settingsDefaults';
import { useAppUpdateControl } from './appUpdate';

afterEach(removeFakeBridge);

describe('automatic update check', () => {
  const update = { currentVersion: '0.6.0', version: '0.7.0', date: null, body: 'Notes', rawJson: {} };

  it('runs once per page load even when it fails, and writes the check time', async () => {
    const page = freshPage();
    page.fake.state.updater.checkError = 'manifest unreachable';
    const first = renderHookIn(() => useAppUpdateControl(true), page.client);
    await waitFor(() => expect(appUpdateStore.get().checkState).toBe('error'));
    await waitFor(() => expect(page.fake.callsOf('settings_set')).toHaveLength(1));
    expect(page.fake.callsOf('settings_set')[0]?.args.key).toBe('last_update_check_at');

    // The record changes again and a second root mounts: still no second automatic check.
    page.client.setQueryData(keys.settings, { ...defaultSettings(), last_update_check_at: null });
    first.unmount();
    renderHookIn(() => useAppUpdateControl(true), page.client);
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(page.fake.callsOf('plugin:updater|check')).toHaveLength(1);
    expect(appUpdateStore.get().errorMessage).toBe('manifest unreachable');
  });

  it.each([
    ['switched off', { auto_update_check: false, last_update_check_at: null }, 0],
    ['checked an hour ago', { last_update_check_at: Math.floor(Date.now() / 1000) - 3600 }, 0],
    ['checked a day ago', { last_update_check_at: Math.floor(Date.now() / 1000) - 86400 }, 1],
  ])('%s', async (_case, settings, checks) => {
    const page = freshPage({ settings: { ...defaultSettings(), ...settings } });
    page.fake.state.updater.update = update;
    const hook = renderHookIn(() => useAppUpdateControl(true), page.client);
    await waitFor(() => expect(hook.result.current.checkState).not.toBe('checking'));
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(page.fake.callsOf('plugin:updater|check')).toHaveLength(checks);
    if (checks) expect(hook.result.current.availableUpdate?.version).toBe('0.7.0');
  });

  it('install reports progress, then restarts; a failure ends installing with the message', async () => {
    const page = freshPage();
    page.fake.state.updater.events = [
      { event: 'Started', data: { contentLength: 3000 } },
      { event: 'Progress', data: { chunkLength: 1000 } },
      { event: 'Progress', data: { chunkLength: 500 } },
      { event: 'Finished' },
    ];
    const hook = renderHookIn(() => useAppUpdateControl(false), page.client);
    await act(() => hook.result.current.installAndRelaunch(update));
    expect(appUpdateStore.get()).toMatchObject({ downloadedBytes: 1500, contentLength: 3000, isInstalling: true });
    expect(page.fake.callsOf('plugin:process|restart')).toHaveLength(1);

    page.fake.state.updater.installError = 'signature mismatch';
    await act(() => hook.result.current.installAndRelaunch(update));
    expect(appUpdateStore.get()).toMatchObject({
      checkState: 'error',
      errorMessage: 'signature mismatch',
      isInstalling: false,
      installFailed: true,
    });
  });
});
