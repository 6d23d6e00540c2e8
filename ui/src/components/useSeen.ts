/**
 * Whether an element has come near the visible area once. Rows mount their download-estimate chip only
 * then, so a library of thousands asks for the estimates of the games the user sees, not of every game.
 * One observer serves every row. Without IntersectionObserver, everything counts as seen.
 */
import { useEffect, useState, type RefObject } from 'react';

type Watcher = () => void;
const watchers = new WeakMap<Element, Watcher>();
let observer: IntersectionObserver | null = null;

function sharedObserver(): IntersectionObserver {
  observer ??= new IntersectionObserver(
    (entries) => {
      for (const entry of entries) {
        if (!entry.isIntersecting) continue;
        watchers.get(entry.target)?.();
      }
    },
    { rootMargin: '400px 0px' },
  );
  return observer;
}

export function useSeen(ref: RefObject<Element | null>): boolean {
  const [seen, setSeen] = useState(() => typeof IntersectionObserver === 'undefined');
  useEffect(() => {
    const node = ref.current;
    if (seen || !node) return;
    const watch = sharedObserver();
    watchers.set(node, () => {
      setSeen(true);
      watch.unobserve(node);
      watchers.delete(node);
    });
    watch.observe(node);
    return () => {
      watch.unobserve(node);
      watchers.delete(node);
    };
  }, [ref, seen]);
  return seen;
}
