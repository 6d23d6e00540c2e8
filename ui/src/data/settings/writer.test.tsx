import { useQuery } from '@tanstack/react-query';
import { waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it } from 'vitest';
import type { SettingsRecord } from '../types';
import { useSettingsQuery } from './queries';
import { useMachinesQuery } from '../account/machines';
import { call } from '../call';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { freshPage, renderHookIn } from '../../testing/render';
import { keys } from '../keys';
import { encodeSetting, writeSettingValue } from './writer';

afterEach(removeFakeBridge);

async function loadedSettings() {
  const page = freshPage();
  await page.client.fetchQuery({ queryKey: keys.settings, queryFn: () => call('settings_get') });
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
    [
      'lighting_default_theme',
      { effect: 'solid', colors: ['#ff0000'] },
      '{"effect":"solid","colors":["#ff0000"]}',
      { effect: 'solid', colors: ['#ff0000'] },
    ],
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

  it('a failed write of a list or a theme puts back the value it replaced', async () => {
    const page = await loadedSettings();
    page.fake.fail('settings_set', 'db_error', 2);
    await expect(writeSettingValue(page.client, 'lighting_sources', ['icue'])).rejects.toBe('db_error');
    await expect(
      writeSettingValue(page.client, 'lighting_default_theme', {
        effect: 'static',
        colors: ['#000000'],
        brightness: 5,
      }),
    ).rejects.toBe('db_error');
    expect(cached(page).lighting_sources).toEqual(['icue', 'aura', 'chroma', 'govee', 'dualsense']);
    expect(cached(page).lighting_default_theme).toBeNull();
  });

  it('a write before the record has loaded is sent but puts nothing into the cache', async () => {
    const page = freshPage();
    await writeSettingValue(page.client, 'theme_accent', 'violet');
    expect(page.fake.callsOf('settings_set')).toEqual([
      { cmd: 'settings_set', args: { key: 'theme_accent', value: 'violet' } },
    ]);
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
      const price = useQuery({ queryKey: keys.price(570), queryFn: () => call('app_price_refresh', { appId: 570 }) });
      const friends = useQuery({
        queryKey: keys.friendsPlaying('group'),
        queryFn: () => call('friends_playing_get', { scope: 'group', force: false }),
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
