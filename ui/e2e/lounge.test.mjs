import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { padStub, soundSpy } from './padStub.mjs';
import { calls, laterChunksLoaded, pauseClock, screenshot, startHarness } from './support.mjs';
import { adaWithAvatar } from './scenarios.mjs';

const SELECT = 8;
const START = 9;

const game = (app_id, name) => ({
  app_id,
  name,
  playtime_minutes: 90,
  icon_url: null,
  fetched_at: 1,
  last_played: 1_700_000_000,
});
const installed = (app_id, name, state_flags = 4) => ({
  app_id,
  name,
  size_bytes: 2 * 1073741824,
  state_flags,
  last_updated: null,
  fully_installed: true,
  build_id: null,
  last_played: null,
  bytes_to_download: state_flags & 2 ? 1073741824 : null,
  bytes_downloaded: null,
});

const scenario = {
  apiKeyPresent: true,
  user: adaWithAvatar,
  settings: { onboarding_completed: true, auto_update_check: false },
  library: { games: [game(10, 'Alpha'), game(20, 'Bravo')], fetched_at: 1, source: 'cache' },
  installed: [installed(10, 'Alpha', 6), installed(20, 'Bravo')],
};

const fullscreenCalls = async (page) => (await calls(page, 'plugin:window|set_fullscreen')).map((c) => c.args.value);

describe('Lounge in chromium against the fake program', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('opens with F11, runs its menu, the updates screen and the theme, and leaves with "Exit Lounge"', async () => {
    const { page, context, errors } = await harness.openPage(scenario, { initScripts: [padStub, soundSpy] });
    try {
      await page.getByRole('button', { name: 'Lounge' }).waitFor();
      await page.keyboard.press('F11');
      const layer = page.locator('.lounge-layer');
      await layer.waitFor();
      await page.waitForFunction(() =>
        window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'plugin:window|set_fullscreen'),
      );
      assert.deepEqual(await fullscreenCalls(page), [true]);
      assert.equal(await page.getByRole('searchbox').isVisible(), false);

      await layer.click({ button: 'right', position: { x: 30, y: 40 } });
      const menu = page.getByRole('menu', { name: 'Menu' });
      assert.deepEqual(await menu.getByRole('menuitem').allTextContents(), [
        'Updates (1)',
        'Theme: Grid',
        'Exit Lounge',
      ]);
      await screenshot(page, 'lounge-pointer-menu');
      await menu.getByRole('menuitem', { name: 'Updates (1)' }).click();
      const updates = page.getByRole('region', { name: 'Updates' });
      await updates.getByRole('heading', { name: '1 pending update' }).waitFor();
      await screenshot(page, 'lounge-updates');
      await page.keyboard.press('Escape');
      await updates.waitFor({ state: 'detached' });

      // The menu opens from a right-click here; the theme's own menu action is covered with the themes.
      await layer.click({ button: 'right', position: { x: 30, y: 40 } });
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await menu.getByRole('menuitem', { name: 'Theme: Media bar' }).waitFor();
      assert.deepEqual(
        (await calls(page, 'settings_set')).map((c) => c.args),
        [{ key: 'big_screen_theme', value: 'mediabar' }],
      );
      await screenshot(page, 'lounge-menu');
      assert.ok(
        (await page.evaluate(() => window.__soundStarts)) >= 2,
        'the menu\u2019s moves and confirm play sounds',
      );

      await menu.getByRole('menuitem', { name: 'Exit Lounge' }).click();
      await layer.waitFor({ state: 'detached' });
      await page.waitForFunction(
        () => window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd === 'plugin:window|set_fullscreen').length === 2,
      );
      assert.deepEqual(await fullscreenCalls(page), [true, false]);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('follows a pad: Start sends "menu", which closes an open menu; a 700 ms Select+Start hold toggles once; now playing is dismissed with B', async () => {
    const opened = await harness.openPage(scenario, { initScripts: [padStub, soundSpy] });
    const { page, context, errors } = opened;
    const setPad = (pressed) => page.evaluate((p) => window.__setPad(0, p), pressed);
    try {
      await page.getByRole('button', { name: 'Lounge' }).waitFor();
      // The Lounge must open under the paused clock below, so its chunk is here first.
      await laterChunksLoaded(opened);
      // Presses last exactly as long as stepped: real seconds on a loaded machine would add key repeats.
      await pauseClock(page);
      await setPad([]);
      await page.clock.runFor(100);
      await setPad([SELECT, START]);
      await page.clock.runFor(1500);
      await setPad([]);
      await page.clock.runFor(100);
      const layer = page.locator('.lounge-layer');
      await layer.waitFor();
      assert.deepEqual(await fullscreenCalls(page), [true]);
      assert.equal(await page.getByRole('menu').count(), 0);

      const menu = page.getByRole('menu', { name: 'Menu' });
      await layer.click({ button: 'right', position: { x: 30, y: 40 } });
      await menu.waitFor();
      await setPad([13]);
      await page.clock.runFor(50);
      await setPad([]);
      await page.clock.runFor(50);
      assert.equal(await menu.locator('.focused').textContent(), 'Theme: Grid');
      await screenshot(page, 'lounge-pad-menu');
      await setPad([START]);
      await page.clock.runFor(100);
      await setPad([]);
      await page.clock.runFor(100);
      await menu.waitFor({ state: 'detached' });

      await page.evaluate(() => {
        window.__LUMENHAVEN_IPC__.state.runningSteamApp = 20;
      });
      await page.clock.runFor(1600);
      const overlay = page.getByRole('dialog', { name: 'Now playing' });
      await overlay.getByText('Bravo').waitFor();
      await screenshot(page, 'lounge-now-playing');
      await setPad([1]);
      await page.clock.runFor(50);
      await setPad([]);
      await overlay.waitFor({ state: 'detached' });

      await setPad([SELECT, START]);
      await page.clock.runFor(1000);
      await setPad([]);
      await page.clock.runFor(100);
      await layer.waitFor({ state: 'detached' });
      await page.waitForFunction(
        () => window.__LUMENHAVEN_IPC__.calls.filter((c) => c.cmd === 'plugin:window|set_fullscreen').length === 2,
      );
      assert.deepEqual(await fullscreenCalls(page), [true, false]);
      assert.ok((await page.evaluate(() => window.__soundStarts)) >= 1);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
