import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const LATER = [
  'LibraryView',
  'GameDetailsDialog',
  'GroupScreen',
  'StatsScreen',
  'UpdatesOverlay',
  'SettingsOverlay',
  'LoungeScreen',
];
const chunkOf = (url) => LATER.find((name) => new URL(url).pathname.startsWith(`/assets/${name}-`));

/** Records the page's Content-Security-Policy refusals, before the page's own script runs. */
function cspWatch() {
  window.__cspRefusals = [];
  document.addEventListener('securitypolicyviolation', (e) => window.__cspRefusals.push(e.violatedDirective));
}

describe('screens in chunks of their own, from the built page in chromium', () => {
  let harness;
  let scenario;
  before(async () => {
    harness = await startHarness();
    scenario = signedInWithLibrary(harness.fixtures.makeLibrary(20));
  });
  after(async () => {
    await harness?.close();
  });

  it('each screen opens on first use under the page’s Content-Security-Policy', async () => {
    const { page, context, errors, scripts } = await harness.openPage(scenario, {
      fakeClock: false,
      initScripts: [cspWatch],
    });
    try {
      await page.locator('.game-row').first().click();
      await page.getByRole('dialog').waitFor();
      await page.keyboard.press('Escape');
      await page.getByRole('dialog').waitFor({ state: 'detached' });

      await page.getByRole('tab', { name: 'Group' }).click();
      await page.getByRole('complementary', { name: 'Group filters and members' }).waitFor();
      await page.getByRole('tab', { name: 'Stats' }).click();
      await page.getByRole('tabpanel', { name: 'Stats' }).waitFor();

      await page.getByRole('button', { name: /^Updates/ }).click();
      await page.getByRole('button', { name: 'Close updates' }).click();
      await page.getByRole('button', { name: /Ada/ }).click();
      await page.getByRole('menuitem', { name: 'Settings' }).click();
      await page.getByRole('heading', { name: 'Settings', exact: true }).waitFor();
      await page.keyboard.press('Escape');

      await page.getByRole('button', { name: 'Lounge' }).click();
      await page.locator('.lounge-layer').waitFor();

      // Each came as a script of its own (on first use, or fetched in idle time before it).
      const loaded = new Set([...scripts].map((path) => chunkOf(`http://127.0.0.1${path}`)).filter(Boolean));
      assert.deepEqual([...loaded].sort(), [...LATER].sort());
      assert.deepEqual(await page.evaluate(() => window.__cspRefusals), []);
      assert.deepEqual(await page.locator('[role="alert"].part-failed').count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('a chunk that fails to load leaves the error text in its place, and the frame works on', async () => {
    const { page, context, errors } = await harness.openPage(scenario, { fakeClock: false });
    try {
      await context.route(
        (url) => chunkOf(url.href) === 'GroupScreen',
        (route) => route.abort(),
      );
      await page.reload();
      await page.getByRole('tab', { name: 'Group' }).click();
      const failure = page.getByRole('alert');
      await failure.waitFor();
      assert.equal(
        await failure.textContent(),
        'This part of Lumenhaven could not be loaded. Restart Lumenhaven to try again.',
      );
      await page.getByRole('tab', { name: 'Library' }).click();
      await page.locator('.game-row').first().waitFor();
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
