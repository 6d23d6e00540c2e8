import { useEffect, useState } from 'react';

/**
 * Whole seconds left of `start`, counted from the mount and never below 0; the caller remounts it to
 * restart. It follows a deadline rather than counting ticks, so a stretch spent hidden (timers stopped
 * under the Lounge) is not added to the code's life.
 */
export function useCountdown(start: number): number {
  const [deadline] = useState(() => Date.now() + Math.max(0, Math.floor(start)) * 1000);
  const [now, setNow] = useState(() => Date.now());
  const left = Math.max(0, Math.ceil((deadline - now) / 1000));
  const running = left > 0;
  useEffect(() => {
    if (!running) return;
    setNow(Date.now());
    const timer = setInterval(() => setNow(Date.now()), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return left;
}

/** Minutes and two-digit seconds: 600 reads 10:00, 59 reads 0:59. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
