import { afterEach, describe, expect, it, vi } from 'vitest';
import { idleMoment, whenIdle } from './whenIdle';

/** A page with idle callbacks whose idle periods the test hands out. */
function withIdleCallbacks() {
  const pending = new Map<number, { run: () => void; timeout: number | undefined }>();
  let next = 1;
  vi.stubGlobal('requestIdleCallback', (run: () => void, options?: { timeout?: number }) => {
    pending.set(next, { run, timeout: options?.timeout });
    return next++;
  });
  vi.stubGlobal('cancelIdleCallback', (handle: number) => pending.delete(handle));
  return {
    pending,
    idle: () => {
      const runs = [...pending.values()];
      pending.clear();
      for (const { run } of runs) run();
    },
  };
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe('whenIdle', () => {
  it('runs the work in the next idle period with its timeout, and not once called off', () => {
    const page = withIdleCallbacks();
    const done: string[] = [];
    whenIdle(() => done.push('kept'), { timeoutMs: 500 });
    const callOff = whenIdle(() => done.push('called off'));
    expect([...page.pending.values()].map((p) => p.timeout)).toEqual([500, undefined]);
    callOff();
    expect(done).toEqual([]);
    page.idle();
    expect(done).toEqual(['kept']);
  });

  it.each([
    ['leaves optional work out', false, []],
    ['runs needed work on a zero timer', true, ['ran']],
  ])('without idle callbacks %s', (_name, elseSoon, expected) => {
    vi.useFakeTimers();
    vi.stubGlobal('requestIdleCallback', undefined);
    const done: string[] = [];
    whenIdle(() => done.push('ran'), { elseSoon });
    const callOff = whenIdle(() => done.push('called off'), { elseSoon });
    callOff();
    vi.runAllTimers();
    expect(done).toEqual(expected);
  });

  it('idleMoment resolves in the idle period', async () => {
    const page = withIdleCallbacks();
    let resolved = false;
    const moment = idleMoment(1000).then(() => (resolved = true));
    await Promise.resolve();
    expect(resolved).toBe(false);
    expect([...page.pending.values()][0]?.timeout).toBe(1000);
    page.idle();
    await moment;
    expect(resolved).toBe(true);
  });
});
