/**
 * How many of a long list to mount yet. The first screenful mounts at once; the rest follows in steps as
 * low-priority renders that a keystroke or a click may interrupt, until every entry is mounted. Nothing
 * ever unmounts for scrolling: the whole list ends up in the document, so find-in-page, keyboard focus
 * order and the rows' own state behave as with a plain list.
 */
import { startTransition, useEffect, useState } from 'react';

export const FIRST_MOUNT = 60;
export const MOUNT_STEP = 400;

export function useProgressiveCount(total: number): number {
  const [count, setCount] = useState(FIRST_MOUNT);
  useEffect(() => {
    if (count >= total) return;
    // Each step waits for the next frame to be painted, so the first screenful shows before the rest mounts.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => startTransition(() => setCount((c) => c + MOUNT_STEP)), 0);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [count, total]);
  return Math.min(count, total);
}
