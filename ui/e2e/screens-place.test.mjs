import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { ada, signedInWithLibrary } from './scenarios.mjs';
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

  it("Group tab: a refreshed friends' report with new games first leaves the shown cards where they were", async () => {
    const g = harness.group;
    const report = g.makeLargeFriendsReport(40, 30);
    const { page, context, errors } = await harness.openPage(
      {
        apiKeyPresent: true,
        user: ada,
        settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
        library: fixture.library,
        installed: fixture.installed,
        metadata: fixture.metadata,
        friendsReports: { group: report },
      },
      { fakeClock: false },
    );
    try {
      const section = page.getByRole('region', { name: 'Friends are playing' });
      const row = section.locator('.friends-cards');
      const cardLeft = (name) =>
        row.evaluate((box, n) => {
          const card = Array.from(box.querySelectorAll('.friend-card')).find(
            (c) => c.querySelector('.friend-card-name')?.textContent === n,
          );
          return card ? Math.round(card.getBoundingClientRect().left - box.getBoundingClientRect().left) : null;
        }, name);
      await section.getByRole('button', { name: /^Online 0:/ }).waitFor();
      await row.evaluate((box) => {
        box.scrollLeft = 12 * box.querySelector('.friend-card').getBoundingClientRect().width;
      });
      await section.getByRole('button', { name: /^Online 12:/ }).waitFor();
      const before = await cardLeft('Online 12');

      // The next report has three new games before the others.
      const fresh = [200_100, 200_101, 200_102].map((id, i) => g.playingGame(id, `New ${i}`, [g.playingFriend(i)]));
      await page.evaluate((games) => {
        const reports = window.__LUMENHAVEN_IPC__.state.friendsReports;
        reports.group = { ...reports.group, games: [...games, ...reports.group.games] };
      }, fresh);
      const refresh = section.getByRole('button', { name: "Refresh friends' games" });
      await refresh.click();
      await page.waitForFunction(() =>
        window.__LUMENHAVEN_IPC__.calls.some((c) => c.cmd === 'friends_playing_get' && c.args.force === true),
      );
      await page.waitForFunction((button) => !button.disabled, await refresh.elementHandle());
      // The row scrolls with the new report's commit; whatever it reached in five seconds is checked.
      await page
        .waitForFunction(
          ([left]) => {
            const box = document.querySelector('.friends-cards');
            const card = Array.from(box.querySelectorAll('.friend-card')).find(
              (c) => c.querySelector('.friend-card-name')?.textContent === 'Online 12',
            );
            return card && Math.round(card.getBoundingClientRect().left - box.getBoundingClientRect().left) === left;
          },
          [before],
          { timeout: 5000 },
        )
        .catch(() => {});
      assert.equal(await cardLeft('Online 12'), before);
      assert.equal(await section.getByRole('button', { name: /^New 0:/ }).count(), 0);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
