/**
 * Work for a moment the page has to spare. Without idle callbacks there is no telling when that is: work
 * that only readies what is also made on use is then left out, and work that must happen runs on a zero
 * timer (`elseSoon`).
 */
export interface IdleOptions {
  /** How long the work may wait before it runs anyway. */
  timeoutMs?: number | undefined;
  elseSoon?: boolean;
}

/** Runs `work` in an idle period; the returned function calls it off. */
export function whenIdle(work: () => void, { timeoutMs, elseSoon = false }: IdleOptions = {}): () => void {
  if (typeof requestIdleCallback !== 'function') {
    if (!elseSoon) return () => {};
    const timer = setTimeout(work, 0);
    return () => clearTimeout(timer);
  }
  const handle = requestIdleCallback(() => work(), timeoutMs === undefined ? undefined : { timeout: timeoutMs });
  return () => cancelIdleCallback(handle);
}

/** Resolves in an idle period, or on a zero timer where the page cannot tell. */
export function idleMoment(timeoutMs?: number): Promise<void> {
  return new Promise((resolve) => {
    whenIdle(resolve, { timeoutMs, elseSoon: true });
  });
}
