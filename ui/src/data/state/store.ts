import { useSyncExternalStore } from 'react';

/** A small page-wide store: a value, its listeners, and a hook that reads a slice of it. */
export interface Store<T> {
  get(): T;
  set(update: Partial<T> | ((current: T) => Partial<T>)): void;
  subscribe(listener: () => void): () => void;
  reset(): void;
}

export function createStore<T extends object>(initial: () => T): Store<T> {
  let value = initial();
  const listeners = new Set<() => void>();
  const notify = () => {
    for (const listener of Array.from(listeners)) listener();
  };
  return {
    get: () => value,
    set(update) {
      const patch = typeof update === 'function' ? update(value) : update;
      const next = { ...value, ...patch };
      if ((Object.keys(patch) as Array<keyof T>).every((k) => Object.is(next[k], value[k]))) return;
      value = next;
      notify();
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    reset() {
      value = initial();
      notify();
    },
  };
}

export function useStore<T extends object, S>(store: Store<T>, select: (value: T) => S): S {
  return useSyncExternalStore(store.subscribe, () => select(store.get()));
}
