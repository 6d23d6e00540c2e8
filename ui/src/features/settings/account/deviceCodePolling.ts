/**
 * The polling of one device code: every `interval` seconds the page asks whether the code was approved.
 * Any answer clears "unreachable", a rejection sets it, "approved" hands over and ends the polling,
 * "expired" ends it too. The next poll is timed from the answer, so a slow service never stacks calls.
 */
import { useEffect, useRef, useState } from 'react';
import { pollAccountSignIn } from '../../../data/account/queries';

/** The wait between polls; below 1 s or not a number counts as 1 s, so a bad answer cannot spin. */
export function pollDelayMs(interval: unknown): number {
  return typeof interval === 'number' && Number.isFinite(interval) && interval >= 1 ? interval * 1000 : 1000;
}

export function useDeviceCodePolling(interval: unknown, onApproved: () => void) {
  const [expired, setExpired] = useState(false);
  const [unreachable, setUnreachable] = useState(false);
  const approved = useRef(onApproved);
  approved.current = onApproved;
  const delay = pollDelayMs(interval);

  useEffect(() => {
    let stopped = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = async () => {
      try {
        const { status } = await pollAccountSignIn();
        if (stopped) return;
        setUnreachable(false);
        if (status === 'approved') {
          approved.current();
          return;
        }
        if (status === 'expired') {
          setExpired(true);
          return;
        }
      } catch {
        if (stopped) return;
        setUnreachable(true);
      }
      timer = setTimeout(() => void poll(), delay);
    };
    timer = setTimeout(() => void poll(), delay);
    return () => {
      stopped = true;
      clearTimeout(timer);
    };
  }, [delay]);

  return { expired, unreachable };
}
