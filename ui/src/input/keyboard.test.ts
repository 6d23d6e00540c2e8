import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { renderHook } from '@testing-library/react';
import { loungeStore } from '../data/state/lounge';
import { listenActions, pushHandler, type LoungeAction } from './actions';
import { keyDownOutcome, type KeyOutcome } from './keyboard';
import { triggers } from './triggers';
import { useKeyboardWatcher } from './useInputWatchers';

const input = document.createElement('input');
const textarea = document.createElement('textarea');
const button = document.createElement('button');

const key = (
  k: string,
  extra: Partial<{
    repeat: boolean;
    ctrlKey: boolean;
    altKey: boolean;
    metaKey: boolean;
    shiftKey: boolean;
    target: EventTarget;
  }> = {},
) => ({
  key: k,
  repeat: false,
  ctrlKey: false,
  altKey: false,
  metaKey: false,
  target: button as EventTarget,
  ...extra,
});

describe('key-down rules, in order', () => {
  const none: KeyOutcome = { kind: 'none' };
  const act = (action: LoungeAction): KeyOutcome => ({ kind: 'action', action });
  const cases: Array<[string, ReturnType<typeof key>, boolean, KeyOutcome]> = [
    ['F11 in a text field', key('F11', { target: input }), true, { kind: 'toggle' }],
    ['F11 on auto-repeat', key('F11', { repeat: true }), false, { kind: 'toggle' }],
    ['F11 with Ctrl', key('F11', { ctrlKey: true }), false, { kind: 'toggle' }],
    ['Enter while inactive', key('Enter'), false, none],
    ['Arrow repeat', key('ArrowDown', { repeat: true }), true, act('down')],
    ['Enter repeat', key('Enter', { repeat: true }), true, none],
    ['Arrow in a text field', key('ArrowUp', { target: input }), true, none],
    ['Enter in a text area', key('Enter', { target: textarea }), true, none],
    ['Z', key('Z'), true, { kind: 'trigger', side: 'left' }],
    ['c', key('c'), true, { kind: 'trigger', side: 'right' }],
    ['Ctrl+Z', key('z', { ctrlKey: true }), true, none],
    ['Ctrl+S', key('s', { ctrlKey: true }), true, none],
    ['Alt+Enter', key('Enter', { altKey: true }), true, none],
    ['Meta+Escape', key('Escape', { metaKey: true }), true, none],
    ['Shift+S', key('S', { shiftKey: true }), true, act('sort')],
    ['Space', key(' '), true, act('confirm')],
    ['Backspace', key('Backspace'), true, act('back')],
    ['Escape', key('Escape'), true, act('back')],
    ['ContextMenu', key('ContextMenu'), true, act('menu')],
    ['M', key('M'), true, act('menu')],
    ['x', key('x'), true, act('secondary')],
    ['Q and PageUp', key('q'), true, act('prevTab')],
    ['PageUp', key('PageUp'), true, act('prevTab')],
    ['E', key('E'), true, act('nextTab')],
    ['PageDown', key('PageDown'), true, act('nextTab')],
    ['ArrowLeft', key('ArrowLeft'), true, act('left')],
    ['an unmapped key', key('k'), true, none],
    ['the word Space is not the key', key('Space'), true, none],
  ];
  it.each(cases)('%s', (_name, event, active, expected) => {
    expect(keyDownOutcome(event, active)).toEqual(expected);
  });
});

describe('the keyboard watcher on the document', () => {
  let seen: LoungeAction[] = [];
  let stop: () => void = () => {};
  beforeEach(() => {
    loungeStore.reset();
    seen = [];
    stop = pushHandler((a) => seen.push(a));
  });
  afterEach(() => stop());

  function press(type: 'keydown' | 'keyup', k: string, target: EventTarget = document.body, repeat = false) {
    const event = new KeyboardEvent(type, { key: k, bubbles: true, cancelable: true, repeat });
    target.dispatchEvent(event);
    return event;
  }

  it('F11 toggles once per key-down from a text field and suppresses the default; other keys only while active', () => {
    const { unmount } = renderHook(() => useKeyboardWatcher());
    document.body.appendChild(input);
    expect(press('keydown', 'Enter').defaultPrevented).toBe(false);
    expect(seen).toEqual([]);
    const f11 = press('keydown', 'F11', input);
    expect(f11.defaultPrevented).toBe(true);
    expect(loungeStore.get().active).toBe(true);
    expect(press('keydown', 'Enter').defaultPrevented).toBe(true);
    expect(press('keydown', 'k').defaultPrevented).toBe(false);
    expect(seen).toEqual(['confirm']);
    press('keydown', 'F11', document.body, true);
    expect(loungeStore.get().active).toBe(false);
    unmount();
    press('keydown', 'F11');
    expect(loungeStore.get().active).toBe(false);
    input.remove();
  });

  it('Z and C hold their trigger until released or the window loses the focus, and dispatch nothing', () => {
    renderHook(() => useKeyboardWatcher());
    loungeStore.set({ active: true });
    const listened: number[] = [];
    const unlisten = listenActions(() => listened.push(1));
    press('keydown', 'z');
    press('keydown', 'C');
    expect(triggers()).toEqual({ left: 1, right: 1 });
    press('keyup', 'Z');
    expect(triggers()).toEqual({ left: 0, right: 1 });
    window.dispatchEvent(new Event('blur'));
    expect(triggers()).toEqual({ left: 0, right: 0 });
    expect(seen).toEqual([]);
    expect(listened).toEqual([]);
    unlisten();
  });
});
