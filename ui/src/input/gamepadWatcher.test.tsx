import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { GAMEPADS_PRESENCE_EVENT } from '../data/gamepads/presence';
import { loungeActions, loungeStore } from '../data/state/lounge';
import { installFakeBridge, removeFakeBridge, type FakeBridge } from '../testing/fakeBridge';
import { pushHandler, type LoungeAction } from './actions';
import type { PadSnapshot } from './gamepad';
import { useGamepadWatcher } from './useInputWatchers';

let pads: Array<PadSnapshot | null> = [];
let reads = 0;
// The program's answer to gamepads_present.
let padPresent = true;
let program: FakeBridge;
let focused = true;
let visibility: DocumentVisibilityState = 'visible';

// As the Gamepad API does, the pad's timestamp moves whenever it reports input, a stick or a trigger included.
function padPressing(
  pressed: number[],
  axes = [0, 0, 0, 0],
  values: Record<number, number> = {},
): PadSnapshot & Pick<Gamepad, 'timestamp'> {
  return {
    index: 0,
    id: 'DualSense Wireless Controller',
    mapping: 'standard',
    timestamp: performance.now(),
    axes,
    buttons: Array.from({ length: 17 }, (_, i) => ({
      pressed: pressed.includes(i),
      value: values[i] ?? (pressed.includes(i) ? 1 : 0),
    })),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  loungeStore.reset();
  pads = [null, null, null, null];
  reads = 0;
  padPresent = true;
  focused = true;
  visibility = 'visible';
  program = installFakeBridge();
  program.answer('gamepads_present', () => padPresent);
  Object.defineProperty(navigator, 'getGamepads', {
    configurable: true,
    value: () => {
      reads += 1;
      return pads;
    },
  });
  vi.spyOn(document, 'hasFocus').mockImplementation(() => focused);
  vi.spyOn(document, 'visibilityState', 'get').mockImplementation(() => visibility);
});

afterEach(() => {
  removeFakeBridge();
  vi.useRealTimers();
  vi.restoreAllMocks();
  delete (navigator as { getGamepads?: unknown }).getGamepads;
});

// Each stops the poll (during = true) and then starts it again.
const GAPS: Array<[string, (during: boolean) => void]> = [
  [
    'the window loses the focus',
    (during) => {
      focused = !during;
      window.dispatchEvent(new Event(during ? 'blur' : 'focus'));
    },
  ],
  [
    'the window is hidden',
    (during) => {
      visibility = during ? 'hidden' : 'visible';
      document.dispatchEvent(new Event('visibilitychange'));
    },
  ],
  ['the pad is unplugged', (during) => program.emit(GAMEPADS_PRESENCE_EVENT, !during)],
];

describe('the gamepad poller', () => {
  it('sleeps without pads, wakes on a connection, toggles once on a Select+Start hold and takes the pad\u2019s family', async () => {
    const { unmount } = renderHook(() => useGamepadWatcher());
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(reads).toBe(1);

    pads = [padPressing([8, 9])];
    act(() => window.dispatchEvent(new Event('gamepadconnected')));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(reads).toBeGreaterThan(60);
    expect(loungeStore.get()).toMatchObject({ active: true, padFamily: 'playstation' });

    pads = [null];
    await act(() => vi.advanceTimersByTimeAsync(100));
    const asleep = reads;
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(reads).toBe(asleep);
    expect(loungeStore.get().active).toBe(true);
    unmount();
  });

  it('without the Gamepad API nothing polls and nothing fails', async () => {
    delete (navigator as { getGamepads?: unknown }).getGamepads;
    const { unmount } = renderHook(() => useGamepadWatcher());
    act(() => window.dispatchEvent(new Event('gamepadconnected')));
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(reads).toBe(0);
    unmount();
  });

  it('listens for pads only while the program reports one and the window has the focus and is visible', async () => {
    focused = false;
    padPresent = false;
    const added = vi.spyOn(window, 'addEventListener');
    const removed = vi.spyOn(window, 'removeEventListener');
    const padListeners = () =>
      added.mock.calls.filter(([type]) => type === 'gamepadconnected').length -
      removed.mock.calls.filter(([type]) => type === 'gamepadconnected').length;
    const settle = () => act(() => vi.advanceTimersByTimeAsync(100));

    const { unmount } = renderHook(() => useGamepadWatcher());
    await settle();
    expect([padListeners(), reads]).toEqual([0, 0]);

    // Focused, but no pad connected: the engine is not asked to poll.
    focused = true;
    act(() => window.dispatchEvent(new Event('focus')));
    await settle();
    expect([padListeners(), reads]).toEqual([0, 0]);

    act(() => program.emit(GAMEPADS_PRESENCE_EVENT, true));
    await settle();
    expect([padListeners(), reads]).toEqual([1, 1]);

    // A pad held while the window goes to the background is not polled, nor does it open the Lounge.
    pads = [padPressing([8, 9])];
    focused = false;
    act(() => window.dispatchEvent(new Event('blur')));
    act(() => window.dispatchEvent(new Event('gamepadconnected')));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect([padListeners(), reads, loungeStore.get().active]).toEqual([0, 1, false]);

    // Hidden in the tray with the focus kept: still nothing; visible again, the Select+Start hold counts.
    focused = true;
    visibility = 'hidden';
    act(() => document.dispatchEvent(new Event('visibilitychange')));
    expect(padListeners()).toBe(0);
    visibility = 'visible';
    act(() => document.dispatchEvent(new Event('visibilitychange')));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(padListeners()).toBe(1);
    expect(loungeStore.get().active).toBe(true);

    // The last pad unplugged: the listener goes and the poll stops, focus or not.
    act(() => program.emit(GAMEPADS_PRESENCE_EVENT, false));
    const unplugged = reads;
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect([padListeners(), reads]).toEqual([0, unplugged]);

    unmount();
    expect([padListeners(), program.listenerCount(GAMEPADS_PRESENCE_EVENT)]).toEqual([0, 0]);
  });

  // Each gap stops the poll and then starts it again, with the same buttons held throughout.
  it.each(GAPS)('buttons held while %s stay held: no second toggle, the direction repeats on', async (_gap, gap) => {
    const seen: LoungeAction[] = [];
    const stopHandler = pushHandler((action) => seen.push(action));
    const { unmount } = renderHook(() => useGamepadWatcher());
    // Select+Start with Down held: the hold opens the Lounge, then Down repeats there.
    pads = [padPressing([8, 9, 13])];
    act(() => window.dispatchEvent(new Event('gamepadconnected')));
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(loungeStore.get().active).toBe(true);
    expect(seen).toContain('down');

    act(() => gap(true));
    const stopped = reads;
    await act(() => vi.advanceTimersByTimeAsync(1000));
    expect(reads).toBe(stopped);
    seen.length = 0;
    act(() => gap(false));
    // Back within the first-repeat delay, the held Down goes on repeating.
    await act(() => vi.advanceTimersByTimeAsync(300));
    expect(seen.length).toBeGreaterThan(0);
    expect(new Set(seen)).toEqual(new Set(['down']));
    // Well past the Select+Start hold time: the Lounge stays open.
    await act(() => vi.advanceTimersByTimeAsync(1500));
    expect(loungeStore.get().active).toBe(true);

    unmount();
    stopHandler();
  });

  // A Select+Start hold that had not toggled counts its 700 ms from the gap's end and then toggles once. One
  // that had toggled stays spent whatever the pad reported meanwhile: only a release and a fresh press seen
  // after the gap toggle again. Either way a fresh press after the gap toggles once it is 700 ms old.
  const holds: Array<[string, { togglesBefore: number; before: number; during?: () => Promise<void> }]> = [
    ['begun 400 ms before the gap and held through it', { togglesBefore: 0, before: 400 }],
    [
      'that toggled and is held through it, the left stick touched',
      {
        togglesBefore: 1,
        before: 1500,
        during: async () => {
          pads = [padPressing([8, 9], [0.08, 0, 0, 0])];
        },
      },
    ],
    [
      'that toggled and is held through it, a trigger touched',
      {
        togglesBefore: 1,
        before: 1500,
        during: async () => {
          pads = [padPressing([8, 9], undefined, { 7: 0.3 })];
        },
      },
    ],
    [
      'that toggled, released and pressed again during it',
      {
        togglesBefore: 1,
        before: 1500,
        during: async () => {
          pads = [padPressing([])];
          await vi.advanceTimersByTimeAsync(200);
          pads = [padPressing([8, 9])];
        },
      },
    ],
  ];
  it.each(GAPS.flatMap(([gapName, gap]) => holds.map(([holdName, hold]) => [holdName, gapName, gap, hold] as const)))(
    'a Select+Start hold %s while %s',
    async (_hold, _gap, gap, hold) => {
      const toggles = vi.spyOn(loungeActions, 'toggle');
      const { unmount } = renderHook(() => useGamepadWatcher());
      pads = [padPressing([8, 9])];
      act(() => window.dispatchEvent(new Event('gamepadconnected')));
      await act(() => vi.advanceTimersByTimeAsync(hold.before));
      expect(toggles).toHaveBeenCalledTimes(hold.togglesBefore);

      act(() => gap(true));
      await act(() => vi.advanceTimersByTimeAsync(1000));
      if (hold.during) await act(hold.during);
      act(() => gap(false));
      await act(() => vi.advanceTimersByTimeAsync(600));
      expect(toggles).toHaveBeenCalledTimes(hold.togglesBefore);
      // Only the hold that had not toggled toggles now.
      const afterGap = hold.togglesBefore === 0 ? 1 : 0;
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(toggles).toHaveBeenCalledTimes(hold.togglesBefore + afterGap);
      await act(() => vi.advanceTimersByTimeAsync(1500));
      expect(toggles).toHaveBeenCalledTimes(hold.togglesBefore + afterGap);

      pads = [padPressing([])];
      await act(() => vi.advanceTimersByTimeAsync(100));
      pads = [padPressing([8, 9])];
      await act(() => vi.advanceTimersByTimeAsync(600));
      expect(toggles).toHaveBeenCalledTimes(hold.togglesBefore + afterGap);
      await act(() => vi.advanceTimersByTimeAsync(200));
      expect(toggles).toHaveBeenCalledTimes(hold.togglesBefore + afterGap + 1);
      unmount();
    },
  );

  it('takes the presence the program reads at the start, and counts a failed read as a pad present', async () => {
    const added = vi.spyOn(window, 'addEventListener');
    const listenersAfterStart = async () => {
      added.mockClear();
      const { unmount } = renderHook(() => useGamepadWatcher());
      await act(() => vi.advanceTimersByTimeAsync(100));
      const count = added.mock.calls.filter(([type]) => type === 'gamepadconnected').length;
      unmount();
      return count;
    };
    padPresent = false;
    expect(await listenersAfterStart()).toBe(0);
    padPresent = true;
    expect(await listenersAfterStart()).toBe(1);
    padPresent = false;
    program.fail('gamepads_present', 'Command gamepads_present not found');
    expect(await listenersAfterStart()).toBe(1);
  });
});
