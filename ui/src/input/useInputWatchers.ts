/**
 * The page-wide input watchers, alive as long as the main window: key-down and key-up on the document,
 * focus loss on the window, and the gamepad poll on animation frames while a pad is connected and the
 * window has the focus. Pad states live in the watcher and triggers in a module variable, so a frame
 * without an action touches no React state.
 */
import { useEffect } from 'react';
import { watchGamepadPresence } from '../data/gamepads/presence';
import { loungeActions, loungeStore } from '../data/state/lounge';
import { dispatch } from './actions';
import { pollFrame, type PadSnapshot, type PadState } from './gamepad';
import { keyDownOutcome, triggerSideOf } from './keyboard';
import { padFamilyOf } from './padFamily';
import { clearKeyTriggers, setKeyTrigger, setPadTriggers } from './triggers';

function onKeyDown(event: KeyboardEvent): void {
  const outcome = keyDownOutcome(event, loungeStore.get().active);
  switch (outcome.kind) {
    case 'toggle':
      event.preventDefault();
      loungeActions.toggle();
      break;
    case 'trigger':
      setKeyTrigger(outcome.side, true);
      break;
    case 'action':
      event.preventDefault();
      dispatch(outcome.action);
      break;
    case 'none':
      break;
  }
}

function onKeyUp(event: KeyboardEvent): void {
  const side = triggerSideOf(event.key);
  if (side !== null) setKeyTrigger(side, false);
}

export function useKeyboardWatcher(): void {
  useEffect(() => {
    document.addEventListener('keydown', onKeyDown);
    document.addEventListener('keyup', onKeyUp);
    window.addEventListener('blur', clearKeyTriggers);
    return () => {
      document.removeEventListener('keydown', onKeyDown);
      document.removeEventListener('keyup', onKeyUp);
      window.removeEventListener('blur', clearKeyTriggers);
    };
  }, []);
}

function readPads(): ReadonlyArray<PadSnapshot | null> {
  return Array.from(navigator.getGamepads(), (pad) => pad);
}

/**
 * Polls on every animation frame while a pad is connected. With none, the loop sleeps until the window's
 * "gamepadconnected" event, so an idle page without pads does not wake up sixty times a second. The page
 * listens for pads (the event and the poll) only while the program reports a controller connected, the
 * window has the focus and the page is visible: a page gets no pad input otherwise, and the engine runs its
 * own polling thread, sixty times a second, while any page listens.
 */
export function useGamepadWatcher(): void {
  useEffect(() => {
    if (typeof navigator === 'undefined' || typeof navigator.getGamepads !== 'function') return;
    // Kept while the poll stops (focus lost, window hidden, pad unplugged): a button held across the gap is
    // still the same press, so a direction goes on repeating and a Select+Start hold that already toggled
    // the Lounge does not toggle it again before a release is seen. The first frame after a gap is never
    // live, so a button pressed during the gap is recorded without acting on it, and a Select+Start hold
    // that had not toggled counts its time from there.
    const padStates = new Map<number, PadState>();
    let listening = false;
    let focusedBefore = false;
    let frame: number | null = null;
    const tick = () => {
      const pads = readPads();
      if (pads.every((pad) => pad === null)) {
        frame = null;
        setPadTriggers(0, 0);
        return;
      }
      frame = requestAnimationFrame(tick);
      const focused = document.hasFocus();
      const live = focused && focusedBefore;
      focusedBefore = focused;
      const result = pollFrame(padStates, pads, performance.now(), live, loungeStore.get().active);
      setPadTriggers(result.left, result.right);
      if (result.lastUsedId !== null) loungeActions.setPadFamily(padFamilyOf(result.lastUsedId));
      for (let i = 0; i < result.toggles; i++) loungeActions.toggle();
      for (const action of result.actions) dispatch(action);
    };
    const wake = () => {
      if (frame !== null) return;
      focusedBefore = false;
      frame = requestAnimationFrame(tick);
    };
    const listen = (on: boolean) => {
      if (on === listening) return;
      listening = on;
      if (on) {
        window.addEventListener('gamepadconnected', wake);
        wake();
        return;
      }
      window.removeEventListener('gamepadconnected', wake);
      if (frame !== null) cancelAnimationFrame(frame);
      frame = null;
      setPadTriggers(0, 0);
    };
    // No pad until the program says there is one.
    let present = false;
    let focused = document.hasFocus();
    const update = () => listen(present && focused && document.visibilityState === 'visible');
    const onFocus = () => {
      focused = true;
      update();
    };
    const onBlur = () => {
      focused = false;
      update();
    };
    const onVisibility = () => {
      focused = document.hasFocus();
      update();
    };
    window.addEventListener('focus', onFocus);
    window.addEventListener('blur', onBlur);
    document.addEventListener('visibilitychange', onVisibility);
    const stopPresence = watchGamepadPresence((now) => {
      present = now;
      update();
    });
    return () => {
      stopPresence();
      listen(false);
      window.removeEventListener('focus', onFocus);
      window.removeEventListener('blur', onBlur);
      document.removeEventListener('visibilitychange', onVisibility);
    };
  }, []);
}
