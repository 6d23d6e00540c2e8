import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { GameEntry } from '../../../../data/library/types';
import { battlenetGame } from '../../../../testing/builders';
import { removeFakeBridge } from '../../../../testing/fakeBridge';
import { lightingScenario, PALETTE_APP, THEMED_APP } from '../../../../testing/fakeLighting';
import { freshPage, wrapperFor } from '../../../../testing/render';
import { entry } from '../../../../testing/loungeThemes';
import { GLOW_DELAY_MS, useGlowColour } from './glow';
import type { ShelfLook } from './stickers';

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'Date'] });
});
afterEach(() => {
  vi.useRealTimers();
  removeFakeBridge();
});

/** Moves the clock in small slices, so the answers' promises and the cache's notifications land in between. */
const step = async (ms: number) => {
  for (let left = ms; left > 0; left -= 10) await act(() => vi.advanceTimersByTimeAsync(Math.min(10, left)));
};

function mount(look: ShelfLook = 'neon') {
  const page = freshPage(
    lightingScenario({ lighting_default_theme: { effect: 'static', colors: ['#abcdef'], brightness: 50 } }),
  );
  const hook = renderHook(({ game }: { game: GameEntry | null }) => useGlowColour(look, game), {
    wrapper: wrapperFor(page.client),
    initialProps: { game: null as GameEntry | null },
  });
  return { ...page, hook };
}

describe('neon glow colour', () => {
  it('asks 400 ms after the focus settles: the theme first, then the palette, and keeps a colour through failures', async () => {
    const { fake, hook } = mount();
    await step(50);
    hook.rerender({ game: entry(THEMED_APP) });
    await step(GLOW_DELAY_MS - 10);
    expect(fake.callsOf('lighting_theme_get')).toHaveLength(0);
    await step(20);
    await step(10);
    expect(hook.result.current).toBe('#ff8800');
    expect(fake.callsOf('lighting_auto_palette')).toHaveLength(0);

    hook.rerender({ game: entry(PALETTE_APP) });
    await step(GLOW_DELAY_MS + 50);
    expect(hook.result.current).toBe('#112233');

    // A Battle.net game counts for nothing: the colour stays.
    hook.rerender({ game: entry(-5, { bnet: battlenetGame('wow', 'World of Warcraft') }) });
    await step(GLOW_DELAY_MS + 50);
    expect(hook.result.current).toBe('#112233');

    // A failed theme read (and its one retry) keeps the previous colour.
    fake.fail('lighting_theme_get', 'db_error', 2);
    hook.rerender({ game: entry(900) });
    await step(GLOW_DELAY_MS + 2000);
    expect(fake.callsOf('lighting_theme_get').map((c) => c.args.appId)).toEqual([THEMED_APP, PALETTE_APP, 900, 900]);
    expect(hook.result.current).toBe('#112233');

    // A failed palette counts as none: the default theme's colour.
    fake.fail('lighting_auto_palette', 'boom', 2);
    hook.rerender({ game: entry(901) });
    await step(GLOW_DELAY_MS + 50);
    expect(hook.result.current).toBe('#112233');
    await step(1100);
    expect(fake.callsOf('lighting_auto_palette').map((c) => c.args.appId)).toEqual([PALETTE_APP, 901, 901]);
    expect(hook.result.current).toBe('#abcdef');
  });

  it('asks nothing and keeps the accent on the other looks', async () => {
    const { fake, hook } = mount('metal');
    hook.rerender({ game: entry(THEMED_APP) });
    await step(GLOW_DELAY_MS * 3);
    expect(hook.result.current).toBeNull();
    expect(fake.callsOf('lighting_theme_get')).toHaveLength(0);
  });
});
