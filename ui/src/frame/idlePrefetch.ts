/**
 * Fetches the screens' chunks in the idle time after the first paint, one per idle period, so that a first
 * click on a tab or an overlay waits for nothing. A chunk that fails here is left to fail again on use,
 * where its error text shows.
 */
import { useEffect } from 'react';
import { whenIdle } from '../components/whenIdle';

/** How long an idle callback may wait before it runs anyway: a busy start still gets its chunks. */
const IDLE_TIMEOUT_MS = 2000;

export function useIdlePrefetch(loads: ReadonlyArray<() => Promise<unknown>>): void {
  useEffect(() => {
    // Without idle callbacks nothing runs here and the chunks load on use.
    let cancel = () => {};
    let stopped = false;
    const next = (i: number) => {
      if (stopped || i >= loads.length) return;
      cancel = whenIdle(
        () => {
          cancel = () => {};
          void loads[i]!()
            .catch(() => {})
            .finally(() => next(i + 1));
        },
        { timeoutMs: IDLE_TIMEOUT_MS },
      );
    };
    // The frame's first paint comes first: the chain starts on the frame after it.
    const frame = requestAnimationFrame(() => next(0));
    return () => {
      stopped = true;
      cancelAnimationFrame(frame);
      cancel();
    };
  }, [loads]);
}
