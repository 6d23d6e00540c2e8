import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const ENTRIES = '.game-row, .cover-tile';

/** The focused entry's name and its top edge on screen. */
const focusedPlace = (page) =>
  page.evaluate(() => {
    const node = document.activeElement;
    return { name: node?.getAttribute('aria-label'), top: Math.round(node?.getBoundingClientRect().top ?? NaN) };
  });

describe('screens keep their place while their lists change', () => {
  let harness;
  let fixture;
  before(async () => {
    harness = await startHarness();
    fixture = harness.fixtures.makeLibrary(200, { now: Math.floor(Date.now() / 1000) });
  });
  after(async () => {
    await harness?.close();
  });

  for (const view of ['list', 'covers']) {
    it(`Library ${view}: Battle.net games that arrive late leave the focused game where it was`, async () => {
      const { page, context, errors } = await harness.openPage(
        signedInWithLibrary(fixture, {
          settings: { onboarding_completed: true, auto_update_check: false, library_view_mode: view },
        }),
        { fakeClock: false, hold: ['battlenet_games_get'] },
      );
      try {
        await page.locator(ENTRIES).first().waitFor();
        assert.equal(await page.locator('.library-count').textContent(), '200 of 200');
        await page.locator(ENTRIES).first().focus();
        // A game near the end, which both Battle.net games sort before, in the middle of the view.
        await page.keyboard.press('End');
        await page.keyboard.press('PageUp');
        await page.waitForFunction(() => /^zero /.test(document.activeElement?.getAttribute('aria-label') ?? ''));
        const before = await focusedPlace(page);
        await page.evaluate(() => window.__LUMENHAVEN_IPC__.release('battlenet_games_get'));
        await page.locator('.library-count', { hasText: '202 of 202' }).waitFor();
        // The view scrolls with the new list's commit; whatever it reached in five seconds is checked.
        await page
          .waitForFunction(
            ([name, top]) => {
              const node = document.activeElement;
              return node?.getAttribute('aria-label') === name && Math.round(node.getBoundingClientRect().top) === top;
            },
            [before.name, before.top],
            { timeout: 5000 },
          )
          .catch(() => {});
        assert.deepEqual(await focusedPlace(page), before);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});
