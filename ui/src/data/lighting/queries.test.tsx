import { act, waitFor } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Correction, Theme } from './types';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { lightingScenario, PALETTE_APP, THEMED_APP } from '../../testing/fakeLighting';
import { freshPage, renderHookIn } from '../../testing/render';
import { keys } from '../keys';
import {
  sendCalibrationView,
  sendLightingSelect,
  useAutoPaletteQuery,
  useCalibrationQuery,
  useLightingDiscoveryQuery,
  useLightingStatusQuery,
  useLightingThemeQuery,
  useSaveCalibration,
  useSetGameTheme,
  useSetGoveeKey,
} from './queries';

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

const blue: Theme = { effect: 'static', colors: ['#0000ff'], brightness: 40 };

describe('lighting queries', () => {
  it('reads a game theme and a palette by app id, and asks nothing for a null id or while disabled', async () => {
    const { fake, client } = freshPage(lightingScenario());
    const themed = renderHookIn(() => useLightingThemeQuery(THEMED_APP), client);
    const palette = renderHookIn(() => useAutoPaletteQuery(PALETTE_APP), client);
    renderHookIn(() => useLightingThemeQuery(null), client);
    renderHookIn(() => useAutoPaletteQuery(42, { enabled: false }), client);

    await waitFor(() => expect(palette.result.current.isSuccess).toBe(true));
    await waitFor(() => expect(themed.result.current.isSuccess).toBe(true));
    expect(themed.result.current.data).toEqual(fake.state.lighting.themes[THEMED_APP]);
    expect(palette.result.current.data).toEqual(['#112233', '#445566', '#778899']);
    expect(fake.callsOf('lighting_theme_get').map((c) => c.args)).toEqual([{ appId: THEMED_APP }]);
    expect(fake.callsOf('lighting_auto_palette').map((c) => c.args)).toEqual([{ appId: PALETTE_APP }]);
  });

  it('polls the status every 2 s while asked for, and discovery only when enabled', async () => {
    vi.useFakeTimers();
    const { fake, client } = freshPage(lightingScenario());
    renderHookIn(() => useLightingDiscoveryQuery(false), client);
    const status = renderHookIn(() => useLightingStatusQuery(true), client);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(fake.callsOf('lighting_status')).toHaveLength(1);
    await act(() => vi.advanceTimersByTimeAsync(4_000));
    expect(fake.callsOf('lighting_status')).toHaveLength(3);
    status.unmount();
    await act(() => vi.advanceTimersByTimeAsync(10_000));
    expect(fake.callsOf('lighting_status')).toHaveLength(3);
    expect(fake.callsOf('lighting_discover')).toHaveLength(0);
  });
});

describe('lighting writes', () => {
  it('a stored game theme becomes the cached one; a dropped one caches null; a failure leaves the cache', async () => {
    const { fake, client } = freshPage(lightingScenario());
    await client.prefetchQuery({ queryKey: keys.lightingTheme(THEMED_APP), queryFn: () => 'before' });
    const set = renderHookIn(() => useSetGameTheme(THEMED_APP), client);

    fake.fail('lighting_theme_set', 'db_error');
    await expect(act(() => set.result.current.mutateAsync(blue))).rejects.toBe('db_error');
    expect(client.getQueryData(keys.lightingTheme(THEMED_APP))).toBe('before');

    await act(() => set.result.current.mutateAsync(blue));
    expect(client.getQueryData(keys.lightingTheme(THEMED_APP))).toEqual(blue);
    expect(fake.state.lighting.themes[THEMED_APP]).toEqual(blue);

    await act(() => set.result.current.mutateAsync(null));
    expect(client.getQueryData(keys.lightingTheme(THEMED_APP))).toBeNull();
    expect(fake.state.lighting.themes[THEMED_APP]).toBeUndefined();
    expect(fake.callsOf('lighting_theme_set').at(-1)?.args).toEqual({ appId: THEMED_APP, theme: null });
  });

  it('saved corrections become the cached calibration', async () => {
    const { fake, client } = freshPage(lightingScenario());
    const stored = renderHookIn(() => useCalibrationQuery(), client);
    await waitFor(() => expect(stored.result.current.data).toHaveLength(1));
    const save = renderHookIn(() => useSaveCalibration(), client);
    const next: Correction[] = [{ source: 'aura', device_id: 'gpu', fan: 2, gain: [1, 0.5, 1] }];

    await act(() => save.result.current.mutateAsync(next));
    await waitFor(() => expect(stored.result.current.data).toEqual(next));
    expect(fake.state.lighting.calibration).toEqual(next);
  });

  it('a Govee key change asks discovery again only when it succeeds', async () => {
    const { fake, client } = freshPage(lightingScenario());
    const discovery = renderHookIn(() => useLightingDiscoveryQuery(true), client);
    await waitFor(() => expect(discovery.result.current.data?.govee_key).toBe(false));
    const setKey = renderHookIn(() => useSetGoveeKey(), client);

    fake.state.lighting.goveeKeyError = 'govee_key_invalid';
    await expect(act(() => setKey.result.current.mutateAsync('bad'))).rejects.toBe('govee_key_invalid');
    expect(fake.callsOf('lighting_discover')).toHaveLength(1);

    fake.state.lighting.goveeKeyError = null;
    await act(() => setKey.result.current.mutateAsync('good'));
    await waitFor(() => expect(discovery.result.current.data?.govee_key).toBe(true));
    expect(fake.callsOf('lighting_discover')).toHaveLength(2);
  });

  it('calibrate and select pass their values and never reject', async () => {
    const { fake } = freshPage(lightingScenario());
    const view = { color: '#ff00ff', corrections: [], only: null };
    await sendCalibrationView(view);
    expect(fake.state.lighting.calibrateView).toEqual(view);
    await sendLightingSelect(PALETTE_APP);
    expect(fake.state.lighting.selected).toBe(PALETTE_APP);

    fake.fail('lighting_calibrate', 'not_enabled');
    fake.fail('lighting_select', 'not_enabled');
    await expect(sendCalibrationView(null)).resolves.toBeUndefined();
    await expect(sendLightingSelect(null)).resolves.toBeUndefined();
    expect(fake.callsOf('lighting_calibrate').map((c) => c.args.view)).toEqual([view, null]);
    expect(fake.callsOf('lighting_select').map((c) => c.args.appId)).toEqual([PALETTE_APP, null]);
  });
});
