import { useQuery } from '@tanstack/react-query';
import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SettingsRecord } from '../data/types';
import { invokeCommand } from '../platform/commands';
import { removeFakeBridge } from '../testing/fakeBridge';
import { freshPage, renderHookIn } from '../testing/render';
import { defaultSettings } from '../testing/settingsDefaults';
import { useBattlenetQuery, useGameList, useLibraryRefresh, useMachinesQuery, useSettingsQuery } from './accessors';
import { useAppUpdateControl } from './appUpdate';
import { keys } from './keys';
import { useMetadataBundle } from './metadata';
import { encodeSetting, writeSettingValue } from './settingsWriter';
import { appUpdateStore } from '../stores/globals';

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

async function loadedSettings() {
  const page = freshPage();
  await page.client.fetchQuery({ queryKey: keys.settings, queryFn: () => invokeCommand<SettingsRecord>('settings_get') });
  return page;
}

const cached = (page: { client: { getQueryData: (k: readonly unknown[]) => unknown } }) =>
  page.client.getQueryData(keys.settings) as SettingsRecord;

describe('setting encodings', () => {
  it.each([
    ['onboarding_completed', true, '1', true],
    ['launch_at_login', false, '0', false],
    ['theme_background_overlay_opacity', 0.35, '0.35', 0.35],
    ['last_update_check_at', 1700000000, '1700000000', 1700000000],
    ['machine_name', '  Den PC ', 'Den PC', 'Den PC'],
    ['machine_name', '   ', '', null],
    ['store_region', null, '', null],
    ['store_region', 'DE', 'DE', 'DE'],
    ['lighting_board_rest', null, '', null],
    ['lighting_default_theme', null, '', null],
    ['lighting_default_theme', { effect: 'solid', colors: ['#ff0000'] }, '{"effect":"solid","colors":["#ff0000"]}', { effect: 'solid', colors: ['#ff0000'] }],
    ['lighting_govee_lights', ['a', 'b'], '["a","b"]', ['a', 'b']],
    ['theme_accent', 'rose', 'rose', 'rose'],
  ] as const)('%s %j sends %j', (key, value, sent, typed) => {
    const encoded = encodeSetting(key as keyof SettingsRecord, value as never);
    expect(encoded.text).toBe(sent);
    expect(encoded.typed).toEqual(typed);
  });
});

describe('setting writer', () => {
  it('shows a write at once; a failed write puts back only its own key, keeping a later write', async () => {
    const page = await loadedSettings();
    page.fake.fail('settings_set', 'db_error', 1);

    const a = writeSettingValue(page.client, 'theme_accent', 'rose');
    const b = writeSettingValue(page.client, 'library_sort', 'playtime');
    expect(cached(page).theme_accent).toBe('rose');
    expect(cached(page).library_sort).toBe('playtime');

    await expect(a).rejects.toBe('db_error');
    await b;
    expect(cached(page).theme_accent).toBe('sky');
    expect(cached(page).library_sort).toBe('playtime');
    expect(page.fake.state.settings.library_sort).toBe('playtime');
  });

  it('a write before the record has loaded is sent but puts nothing into the cache', async () => {
    const page = freshPage();
    await writeSettingValue(page.client, 'theme_accent', 'violet');
    expect(page.fake.callsOf('settings_set')).toEqual([{ cmd: 'settings_set', args: { key: 'theme_accent', value: 'violet' } }]);
    expect(page.client.getQueryData(keys.settings)).toBeUndefined();
  });

  it('play sync: a failed sync keeps the stored value on screen and the machine list is re-read', async () => {
    const page = await loadedSettings();
    const machines = renderHookIn(() => useMachinesQuery(true), page.client);
    await waitFor(() => expect(machines.result.current.isSuccess).toBe(true));
    page.fake.fail('play_sync_run', 'network_error', 1);

    await expect(writeSettingValue(page.client, 'play_sync_enabled', false)).rejects.toBe('network_error');

    expect(cached(page).play_sync_enabled).toBe(false);
    expect(page.fake.state.settings.play_sync_enabled).toBe(false);
    await waitFor(() => expect(page.fake.callsOf('machines_list')).toHaveLength(2));
    expect(page.fake.calls.map((c) => c.cmd).filter((c) => c !== 'machines_list')).toEqual([
      'settings_get',
      'settings_set',
      'play_sync_run',
    ]);
  });

  it('play sync is not run when the setting write fails, and the value rolls back', async () => {
    const page = await loadedSettings();
    page.fake.fail('settings_set', 'db_error', 1);
    await expect(writeSettingValue(page.client, 'machine_name', 'Den')).rejects.toBe('db_error');
    expect(cached(page).machine_name).toBeNull();
    expect(page.fake.callsOf('play_sync_run')).toHaveLength(0);
  });

  it('a new store region refreshes every price and friends-playing entry, nothing else', async () => {
    const page = await loadedSettings();
    page.fake.answer('app_price_refresh', () => null);
    page.fake.answer('friends_playing_get', () => ({ friends: [] }));
    const watched = renderHookIn(() => {
      const price = useQuery({ queryKey: keys.price(570), queryFn: () => invokeCommand('app_price_refresh', { appId: 570 }) });
      const friends = useQuery({
        queryKey: keys.friendsPlaying('group'),
        queryFn: () => invokeCommand('friends_playing_get', { scope: 'group', force: false }),
      });
      const settings = useSettingsQuery();
      return [price, friends, settings];
    }, page.client);
    await waitFor(() => expect(watched.result.current.every((q) => q.isSuccess)).toBe(true));

    await writeSettingValue(page.client, 'store_region', 'DE');

    await waitFor(() => expect(page.fake.callsOf('app_price_refresh')).toHaveLength(2));
    await waitFor(() => expect(page.fake.callsOf('friends_playing_get')).toHaveLength(2));
    expect(page.fake.callsOf('settings_get')).toHaveLength(1);
  });
});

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

describe('metadata bundle', () => {
  const meta = (app_id: number) => ({
    app_id, is_multiplayer: true, category_ids: null, fetched_at: 1, price_cents: null, price_currency: null,
    discount_percent: null, price_fetched_at: null, cover_url: null, header_url: null, hero_url: null,
    tag_ids: null, price_region: null,
  });

  it('sorts ids into one shared key and reads nothing for an empty list', async () => {
    const page = freshPage({ metadata: [meta(4), meta(30)] });
    const a = renderHookIn(() => useMetadataBundle([30, 4]), page.client);
    const b = renderHookIn(() => useMetadataBundle([4, 30]), page.client);
    renderHookIn(() => useMetadataBundle([]), page.client);
    await waitFor(() => expect(a.result.current.statusFor(30)).toBe('multiplayer'));
    expect(b.result.current.statusFor(4)).toBe('multiplayer');
    expect(a.result.current.statusFor(99)).toBe('unknown');
    expect(page.fake.callsOf('app_metadata_get')).toEqual([{ cmd: 'app_metadata_get', args: { appIds: [4, 30] } }]);
    expect(page.client.getQueryData(['metadata', 'bundle', [4, 30]])).toBeDefined();
  });

  it('refreshes a stale list once; after a failure the same accessor does not ask again for it', async () => {
    const page = freshPage({ metadata: [meta(4)], needsFetch: [4, 30] });
    page.fake.fail('app_metadata_refresh', 'network_error', 1);
    const hook = renderHookIn(({ ids }: { ids: number[] } = { ids: [4, 30] }) => useMetadataBundle(ids), page.client);
    await waitFor(() => expect(page.fake.callsOf('app_metadata_refresh')).toHaveLength(1));
    await act(async () => {
      await page.client.invalidateQueries({ queryKey: ['metadata'] });
    });
    await act(async () => {
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(page.fake.callsOf('app_metadata_refresh')).toHaveLength(1);
    expect(page.fake.callsOf('app_metadata_refresh')[0]?.args).toEqual({ appIds: [4, 30] });
    hook.unmount();
  });

  it('a successful refresh reads the bundle back', async () => {
    const page = freshPage({ metadata: [meta(4)], needsFetch: [4] });
    renderHookIn(() => useMetadataBundle([4]), page.client);
    await waitFor(() => expect(page.fake.callsOf('app_metadata_get')).toHaveLength(2));
    expect(page.fake.callsOf('app_metadata_refresh')).toHaveLength(1);
  });
});

describe('library refresh', () => {
  it('writes the fresh library straight into the cache and re-reads only the installed list', async () => {
    const page = freshPage();
    const hook = renderHookIn(() => ({ list: useGameList(), bnet: useBattlenetQuery(), refresh: useLibraryRefresh() }), page.client);
    await waitFor(() => expect(hook.result.current.list.isLoading).toBe(false));
    await waitFor(() => expect(hook.result.current.bnet.isSuccess).toBe(true));
    page.fake.state.library = {
      games: [{ app_id: 570, name: 'Dota 2', playtime_minutes: 1, icon_url: null, fetched_at: 2, last_played: null }],
      fetched_at: 2,
      source: 'fresh',
    };
    await act(() => hook.result.current.refresh.mutateAsync());
    await waitFor(() => expect(page.fake.callsOf('installed_games_get')).toHaveLength(2));
    expect(hook.result.current.list.games.map((g) => g.name)).toEqual(['Dota 2']);
    expect(page.fake.callsOf('library_get').map((c) => c.args)).toEqual([{ forceRefresh: false }, { forceRefresh: true }]);
    expect(page.fake.callsOf('battlenet_games_get')).toHaveLength(1);
  });
});
