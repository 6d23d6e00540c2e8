import { useEffect, useState } from 'react';

/** Seconds left of `start`, one less each second and never below 0; the caller remounts it to restart. */
export function useCountdown(start: number): number {
  const [left, setLeft] = useState(() => Math.max(0, Math.floor(start)));
  const running = left > 0;
  useEffect(() => {
    if (!running) return;
    const timer = setInterval(() => setLeft((s) => Math.max(0, s - 1)), 1000);
    return () => clearInterval(timer);
  }, [running]);
  return left;
}

/** Minutes and two-digit seconds: 600 reads 10:00, 59 reads 0:59. */
export function clockText(seconds: number): string {
  const s = Math.max(0, Math.floor(seconds));
  return `${Math.floor(s / 60)}:${String(s % 60).padStart(2, '0')}`;
}
