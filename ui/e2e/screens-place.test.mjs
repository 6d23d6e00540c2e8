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

/** A harness with a library of `games` games, started before a block's tests and closed after them. */
function withLibraryHarness(games) {
  const held = {};
  before(async () => {
    held.harness = await startHarness();
    held.fixture = held.harness.fixtures.makeLibrary(games, { now: Math.floor(Date.now() / 1000) });
  });
  after(async () => {
    await held.harness?.close();
  });
  return held;
}

describe('screens keep their place while their lists change', () => {
  const held = withLibraryHarness(200);

  for (const view of ['list', 'covers']) {
    it(`Library ${view}: Battle.net games that arrive late leave the focused game where it was`, async () => {
      const { page, context, errors } = await held.harness.openPage(
        signedInWithLibrary(held.fixture, {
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
    const g = held.harness.group;
    const report = g.makeLargeFriendsReport(40, 30);
    const { page, context, errors } = await held.harness.openPage(
      {
        apiKeyPresent: true,
        user: ada,
        settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
        library: held.fixture.library,
        installed: held.fixture.installed,
        metadata: held.fixture.metadata,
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

/**
 * What a list shows after the user's own sort, filter, search or view switch: the scrolling box's offset, the
 * list's first entry (its name, whether it is inside the box's view), the entry in the tab order, and whether
 * `control` (a selector) is inside the view.
 */
const orderState = (page, { box, control }) =>
  page.evaluate(
    ([boxSelector, controlSelector]) => {
      const scroller = document.querySelector(boxSelector);
      const view = scroller.getBoundingClientRect();
      const inView = (node) => {
        const r = node?.getBoundingClientRect();
        return r !== undefined && r.height > 0 && r.top >= view.top - 1 && r.bottom <= view.bottom + 1;
      };
      const first = document.querySelector('[aria-posinset="1"], [aria-rowindex="2"]');
      const stop = document.querySelector('[role="list"] [data-entry-key][tabindex="0"]');
      return {
        scrollTop: Math.round(scroller.scrollTop),
        first: first?.querySelector('[aria-label]')?.getAttribute('aria-label') ?? null,
        firstInView: inView(first),
        tabStop: stop ? Number(stop.closest('[role="listitem"]')?.getAttribute('aria-posinset')) : null,
        controlInView: inView(document.querySelector(controlSelector)),
      };
    },
    [box, control],
  );

/** Waits up to five seconds for `state()` to equal `expected`, then compares what it reached. */
async function reaches(page, state, expected) {
  const deadline = Date.now() + 5000;
  let seen = await state();
  while (JSON.stringify(seen) !== JSON.stringify(expected) && Date.now() < deadline) {
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r())));
    seen = await state();
  }
  assert.deepEqual(seen, expected);
}

describe("the user's own order shows the new list from its top", () => {
  const held = withLibraryHarness(998);

  const openLibrary = (view) =>
    held.harness.openPage(
      signedInWithLibrary(held.fixture, {
        settings: { onboarding_completed: true, auto_update_check: false, library_view_mode: view },
      }),
      { fakeClock: false },
    );

  for (const view of ['list', 'covers']) {
    it(`Library ${view}: "Sort by Name" -> "Playtime" at the top shows the most played first`, async () => {
      const { page, context, errors } = await openLibrary(view);
      try {
        await page.locator(ENTRIES).first().waitFor();
        assert.equal(await page.locator('.library-count').textContent(), '1000 of 1000');
        await page.getByRole('button', { name: 'Sort by Name' }).click();
        await page.getByRole('menuitemradio', { name: 'Playtime' }).click();
        await page.getByRole('button', { name: 'Sort by Playtime' }).waitFor();
        const byPlaytime = held.harness.fixtures.shownNames(held.fixture, { sort: 'playtime' });
        await reaches(page, () => orderState(page, { box: '.main', control: 'button[aria-label^="Sort by"]' }), {
          scrollTop: 0,
          first: byPlaytime[0],
          firstInView: true,
          tabStop: 1,
          controlInView: true,
        });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  for (const [from, to] of [
    ['list', 'Covers'],
    ['covers', 'List'],
  ]) {
    it(`Library: a switch from ${from} to ${to} below the top shows the new view from its top`, async () => {
      const { page, context, errors } = await openLibrary(from);
      try {
        const names = held.harness.fixtures.shownNames(held.fixture);
        await page.locator(ENTRIES).first().focus();
        await page.keyboard.press('End');
        await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names.at(-1));
        await page.waitForFunction(() => document.querySelector('.main').scrollTop > 1000);
        await page.getByRole('button', { name: to, exact: true }).click();
        await page
          .locator(to === 'Covers' ? '.cover-tile' : '.game-row')
          .first()
          .waitFor();
        await reaches(page, () => orderState(page, { box: '.main', control: '[aria-pressed="true"]' }), {
          scrollTop: 0,
          first: names[0],
          firstInView: true,
          tabStop: 1,
          controlInView: true,
        });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  for (const view of ['list', 'covers']) {
    it(`Library ${view}: Tab from the search box lands on the first result of a search that left the entry out`, async () => {
      const { page, context, errors } = await openLibrary(view);
      try {
        const names = held.harness.fixtures.shownNames(held.fixture);
        await page.locator(ENTRIES).first().focus();
        const focusedAt = () =>
          page.evaluate(() =>
            Number(document.activeElement?.closest('[role="listitem"]')?.getAttribute('aria-posinset')),
          );
        // Down the list, past the first screenful: each press moves the focus a page, once its entry is mounted.
        for (let presses = 0; (await focusedAt()) <= 20 && presses < 20; presses++) {
          const from = await focusedAt();
          await page.keyboard.press('PageDown');
          await page.waitForFunction(
            (at) => Number(document.activeElement?.closest('[role="listitem"]')?.getAttribute('aria-posinset')) > at,
            from,
          );
        }
        assert.ok((await focusedAt()) > 20);
        const left = await page.evaluate(() => document.activeElement.getAttribute('aria-label'));
        // A word of the fixture's names whose results leave the focused game out and still fill more than a view.
        const search = ['Quest', 'Saga', 'Drift', 'Nova', 'Hollow', 'tower', 'Alpha'].find((word) => {
          const shown = held.harness.fixtures.shownNames(held.fixture, { search: word });
          return shown.length > 100 && !shown.includes(left);
        });
        assert.ok(search !== undefined && names.includes(left));
        const results = held.harness.fixtures.shownNames(held.fixture, { search });
        const box = page.getByRole('searchbox', { name: 'Search library' });
        await box.fill(search);
        await page.locator('.library-count', { hasText: `${results.length} of 1000` }).waitFor();
        await box.focus();
        // Tab walks the toolbar's controls before the list; the first stop inside the list is the one asked about.
        for (let i = 0; i < 40; i++) {
          await page.keyboard.press('Tab');
          if (await page.evaluate(() => document.activeElement?.closest('[role="list"]') !== null)) break;
        }
        const landed = await page.evaluate(() => {
          const node = document.activeElement;
          const r = node.getBoundingClientRect();
          const view = document.querySelector('.main').getBoundingClientRect();
          return {
            name: node.getAttribute('aria-label'),
            at: Number(node.closest('[role="listitem"]')?.getAttribute('aria-posinset')),
            inView: r.top >= view.top && r.bottom <= view.bottom,
          };
        });
        assert.deepEqual(landed, { name: results[0], at: 1, inView: true });
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  it('Group tab: a click on a column header at the table top keeps the header and the first row in view', async () => {
    const g = held.harness.group;
    const members = Array.from({ length: 4 }, (_, i) => g.makeMember(i));
    const { page, context, errors } = await held.harness.openPage(
      signedInWithLibrary(held.harness.fixtures.makeLibrary(20), {
        settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
        members,
        shared: g.makeManySharedGames(600, members),
      }),
      { fakeClock: false },
    );
    try {
      await page.locator('.shared-row').first().waitFor();
      for (const column of ['Total playtime', 'Installed', 'Game']) {
        const header = page.getByRole('columnheader', { name: new RegExp(`^${column}`) });
        const sortBefore = await header.getAttribute('aria-sort');
        await header.getByRole('button').click();
        await page.waitForFunction(
          ([name, was]) =>
            Array.from(document.querySelectorAll('.shared-table th')).some(
              (th) => th.textContent.startsWith(name) && th.getAttribute('aria-sort') !== was,
            ),
          [column, sortBefore],
        );
        const shown = async () => {
          const { scrollTop, firstInView, controlInView } = await orderState(page, {
            box: '.group-main',
            control: '.shared-table thead',
          });
          return { column, scrollTop, firstInView, controlInView };
        };
        await reaches(page, shown, { column, scrollTop: 0, firstInView: true, controlInView: true });
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('Group tab: the focused card whose game leaves the report hands the focus to the card now at its place', async () => {
    const g = held.harness.group;
    const { page, context, errors } = await held.harness.openPage(
      {
        apiKeyPresent: true,
        user: ada,
        settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
        library: held.fixture.library,
        installed: held.fixture.installed,
        metadata: held.fixture.metadata,
        friendsReports: { group: g.makeLargeFriendsReport(40, 30) },
      },
      { fakeClock: false },
    );
    try {
      const section = page.getByRole('region', { name: 'Friends are playing' });
      await section.getByRole('button', { name: /^Online 0:/ }).waitFor();
      await section.locator('.friends-cards').evaluate((box) => {
        box.scrollLeft = 5 * box.querySelector('.friend-card').getBoundingClientRect().width;
      });
      await section.getByRole('button', { name: /^Online 6:/ }).focus();
      // The next report leaves "Online 6" out; the refresh is clicked without taking the focus.
      await page.evaluate(() => {
        const reports = window.__LUMENHAVEN_IPC__.state.friendsReports;
        reports.group = { ...reports.group, games: reports.group.games.filter((game) => game.name !== 'Online 6') };
        document.querySelector('button[aria-label="Refresh friends\' games"]').click();
      });
      await section.getByRole('button', { name: /^Online 6:/ }).waitFor({ state: 'detached' });
      await page
        .waitForFunction(() => /^Online 7:/.test(document.activeElement?.getAttribute('aria-label') ?? ''), null, {
          timeout: 5000,
        })
        .catch(() => {});
      assert.match(
        await page.evaluate(
          () => document.activeElement?.getAttribute('aria-label') ?? document.activeElement?.tagName,
        ),
        /^Online 7:/,
      );
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
