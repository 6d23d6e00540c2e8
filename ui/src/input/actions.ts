/**
 * The Lounge's action bus: every keyboard and gamepad action goes to the newest enabled handler only, after
 * the listeners (which watch that input happened, not what it was).
 */
import { useEffect, useRef } from 'react';

export type LoungeAction =
  'up' | 'down' | 'left' | 'right' | 'confirm' | 'back' | 'secondary' | 'sort' | 'prevTab' | 'nextTab' | 'menu';

export const DIRECTIONS: ReadonlySet<LoungeAction> = new Set(['up', 'down', 'left', 'right']);

type Handler = (action: LoungeAction) => void;

interface Entry {
  run: Handler;
}

const stack: Entry[] = [];
const listeners = new Set<() => void>();

export function dispatch(action: LoungeAction): void {
  for (const listener of Array.from(listeners)) listener();
  stack[stack.length - 1]?.run(action);
}

/** Puts a handler on top of the stack; the returned function takes it out from wherever it sits. */
export function pushHandler(run: Handler): () => void {
  const entry: Entry = { run };
  stack.push(entry);
  return () => {
    const at = stack.indexOf(entry);
    if (at >= 0) stack.splice(at, 1);
  };
}

export function listenActions(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

/** A screen's handler: on top while enabled and mounted, always calling the latest render's function. */
export function useActionHandler(handler: Handler, enabled = true): void {
  const latest = useRef(handler);
  latest.current = handler;
  useEffect(() => {
    if (!enabled) return;
    return pushHandler((action) => latest.current(action));
  }, [enabled]);
}
