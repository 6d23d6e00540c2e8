import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { calls, screenshot, startHarness } from './support.mjs';
import { ada } from './scenarios.mjs';

describe('Library, game details and Stats in chromium against the fake program', () => {
  let harness;
  let fixture;
  let scenario;
  before(async () => {
    harness = await startHarness();
    const now = Math.floor(Date.now() / 1000);
    fixture = harness.fixtures.makeLibrary(50, { now });
    scenario = {
      apiKeyPresent: true,
      user: ada,
      settings: { onboarding_completed: true, auto_update_check: false, play_sync_enabled: true },
      ...fixture,
    };
  });
  after(async () => {
    await harness?.close();
  });

  const total = () => fixture.library.games.length + fixture.battlenet.length;
  const nameOf = (i) => harness.fixtures.fixtureName(i);
  const countText = (page) => page.locator('.library-count').textContent();

  it('filters, searches and sorts the list, keeping the filters across a sort change', async () => {
    const { page, context, errors } = await harness.openPage(scenario, { fakeClock: false });
    try {
      await page.getByRole('button', { name: 'Filters' }).waitFor();
      assert.equal(await countText(page), `${total()} of ${total()}`);
      await screenshot(page, 'library-list');

      // Action is the first genre; the fixture gives it to games 0, 14, 18, 32 and 36.
      await page.getByRole('button', { name: 'Filters' }).click();
      await page
        .getByRole('dialog', { name: 'Filters' })
        .getByRole('checkbox', { name: /^Action/ })
        .check();
      assert.equal(await countText(page), `5 of ${total()}`);
      await page.keyboard.press('Escape');
      await page.getByRole('dialog', { name: 'Filters' }).waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => document.activeElement?.getAttribute('aria-label')), 'Filters, 1 active');

      await page.getByRole('button', { name: 'Sort by Name' }).click();
      await page.getByRole('menuitemradio', { name: 'Playtime' }).click();
      await page.getByRole('button', { name: 'Sort by Playtime' }).waitFor();
      const byPlaytime = [0, 14, 18, 32, 36].sort((a, b) => ((b * 37) % 5000) - ((a * 37) % 5000)).map(nameOf);
      assert.deepEqual(
        await page
          .locator('.game-row:not([hidden])')
          .evaluateAll((rows) => rows.map((r) => r.getAttribute('aria-label'))),
        byPlaytime,
      );
      assert.equal(await countText(page), `5 of ${total()}`);

      await page.getByRole('searchbox', { name: 'Search library' }).fill('  PORTAL ');
      const portals = [0, 14, 18, 32, 36].map(nameOf).filter((n) => n.toLowerCase().includes('portal'));
      assert.equal(await countText(page), `${portals.length} of ${total()}`);
      assert.deepEqual(
        (await calls(page, 'settings_set')).map((c) => c.args),
        [{ key: 'library_sort', value: 'playtime' }],
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('shows covers with letter fallbacks, copies from the context menu, and opens a tile with Enter', async () => {
    const { page, context, errors } = await harness.openPage(
      { ...scenario, settings: { ...scenario.settings, library_view_mode: 'covers' } },
      { fakeClock: false, clipboard: true },
    );
    try {
      const tile = page.getByRole('button', { name: nameOf(3), exact: true });
      // Art addresses lie outside loopback and are refused, so every visible case ends on its letter. A tile
      // asks for its art only once it comes near the viewport.
      await page.locator('.cover-tile').first().locator('.case-letter').waitFor();
      // Only the rows near the view are in the document: the list scrolls down until the tile is among them.
      await page.evaluate(async (name) => {
        const box = document.querySelector('.main');
        const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        const mounted = () => Array.from(document.querySelectorAll('.cover-tile')).some((t) => t.ariaLabel === name);
        while (!mounted() && box.scrollTop + box.clientHeight < box.scrollHeight - 1) {
          box.scrollTop += box.clientHeight / 2;
          await frame();
        }
      }, nameOf(3));
      await tile.waitFor();
      await tile.scrollIntoViewIfNeeded();
      await tile.locator('.case-letter').waitFor();
      assert.equal(await tile.locator('.case-letter').textContent(), nameOf(3).charAt(0).toUpperCase());
      await screenshot(page, 'library-covers');

      await tile.click({ button: 'right' });
      await page.getByRole('menu', { name: 'Game actions' }).waitFor();
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('ArrowDown');
      await page.keyboard.press('Enter');
      await page.getByRole('menu').waitFor({ state: 'detached' });
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '13');
      await tile.click({ button: 'right' });
      await page.getByRole('menuitem', { name: 'Copy store URL' }).click();
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'https://store.steam.example/app/13/');

      await tile.focus();
      await page.keyboard.press('Enter');
      const dialog = page.getByRole('dialog', { name: nameOf(3) });
      await dialog.waitFor();
      await screenshot(page, 'game-details');
      await dialog.getByRole('button', { name: 'Play', exact: true }).click();
      await page.waitForFunction(() => window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'open_steam_game'));
      assert.deepEqual(
        (await calls(page, 'open_steam_game')).map((c) => c.args),
        [{ appId: 13, action: 'play' }],
      );
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it("the now-playing chip opens the running game's details, and Stats shows the machines", async () => {
    const { page, context, errors } = await harness.openPage(
      { ...scenario, runningSteamApp: 13, settings: { ...scenario.settings, home_active_tab: 'stats' } },
      { fakeClock: false },
    );
    try {
      await page.getByRole('region', { name: 'Your machines' }).waitFor();
      const installed = fixture.installed.filter((g) => g.fully_installed).length;
      assert.equal(await page.locator('.figure-value').first().textContent(), String(installed));
      assert.equal(await page.locator('.machine-card').count(), 3);
      await screenshot(page, 'stats');

      await page.getByRole('button', { name: `Playing ${nameOf(3)}. Show details` }).click();
      const dialog = page.getByRole('dialog', { name: nameOf(3) });
      await dialog.waitFor();
      assert.equal(await dialog.getByRole('button', { name: 'Playing' }).isDisabled(), true);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
