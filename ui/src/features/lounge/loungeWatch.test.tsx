import { act, fireEvent, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { WINDOW_FOCUS_EVENT } from '../../platform/plugins';
import { removeFakeBridge } from '../../testing/fakeBridge';
import { flush, mountFrame } from '../../testing/frame';
import { defaultSettings } from '../../testing/settingsDefaults';
import { loungeStore } from '../../data/state/lounge';

beforeEach(() => {
  vi.useFakeTimers();
});

afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

describe('Lounge entry and fullscreen', () => {
  it('F11 in the search box toggles the Lounge, and fullscreen follows', async () => {
    const fake = mountFrame();
    await flush(10);
    const box = screen.getByRole('searchbox', { name: 'Search library' });
    const event = new KeyboardEvent('keydown', { key: 'F11', bubbles: true, cancelable: true });
    box.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(loungeStore.get().active).toBe(true);
    await flush(10);
    expect(fake.state.window.fullscreen).toBe(true);
    fireEvent.keyDown(document, { key: 'F11' });
    await flush(10);
    expect(fake.state.window.fullscreen).toBe(false);
    expect(fake.callsOf('plugin:window|set_fullscreen').map((c) => c.args.value)).toEqual([true, false]);
  });

  it('starting in the Lounge with a hidden window waits for the first focus', async () => {
    const fake = mountFrame({
      settings: { ...defaultSettings(), onboarding_completed: true, big_screen_on_start: true },
      window: { visible: false, fullscreen: false, minimized: false, focused: false },
    });
    await flush(50);
    expect(loungeStore.get().active).toBe(false);
    act(() => fake.emit(WINDOW_FOCUS_EVENT, null));
    expect(loungeStore.get().active).toBe(true);
  });

  it('a window already fullscreen opens the Lounge; a game ending inside it restores the window', async () => {
    const fake = mountFrame({
      runningSteamApp: 570,
      window: { visible: true, fullscreen: true, minimized: true, focused: false },
    });
    await flush(10);
    expect(loungeStore.get().active).toBe(true);
    fake.state.runningSteamApp = null;
    await flush(1500 + 6000 + 100);
    expect(fake.state.window).toMatchObject({ minimized: false, focused: true });
  });
});
