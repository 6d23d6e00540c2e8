/** The keyboard's share of the Lounge input: which key-down gives which action, in the order the rules apply. */
import type { LoungeAction } from './actions';

const KEY_ACTIONS: Readonly<Record<string, LoungeAction>> = {
  ArrowUp: 'up',
  ArrowDown: 'down',
  ArrowLeft: 'left',
  ArrowRight: 'right',
  Enter: 'confirm',
  ' ': 'confirm',
  Escape: 'back',
  Backspace: 'back',
  x: 'secondary',
  s: 'sort',
  q: 'prevTab',
  PageUp: 'prevTab',
  e: 'nextTab',
  PageDown: 'nextTab',
  m: 'menu',
  ContextMenu: 'menu',
};

export type TriggerSide = 'left' | 'right';

export type KeyOutcome =
  | { kind: 'toggle' }
  | { kind: 'action'; action: LoungeAction }
  | { kind: 'trigger'; side: TriggerSide }
  | { kind: 'none' };

export interface KeyDown {
  key: string;
  repeat: boolean;
  ctrlKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  target: EventTarget | null;
}

function isTextField(target: EventTarget | null): boolean {
  if (typeof HTMLElement === 'undefined' || !(target instanceof HTMLElement)) return false;
  return target.tagName === 'INPUT' || target.tagName === 'TEXTAREA';
}

export function triggerSideOf(key: string): TriggerSide | null {
  const lower = key.toLowerCase();
  if (lower === 'z') return 'left';
  if (lower === 'c') return 'right';
  return null;
}

export function keyDownOutcome(event: KeyDown, active: boolean): KeyOutcome {
  if (event.key === 'F11') return { kind: 'toggle' };
  if (!active) return { kind: 'none' };
  if (event.repeat && !event.key.startsWith('Arrow')) return { kind: 'none' };
  if (isTextField(event.target)) return { kind: 'none' };
  const modified = event.ctrlKey || event.altKey || event.metaKey;
  const side = triggerSideOf(event.key);
  if (side !== null && !modified) return { kind: 'trigger', side };
  if (modified) return { kind: 'none' };
  const name = event.key.length === 1 ? event.key.toLowerCase() : event.key;
  const action = KEY_ACTIONS[name];
  return action === undefined ? { kind: 'none' } : { kind: 'action', action };
}
