import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

// 4,998 Steam games and the fixture's two Battle.net games.
const STEAM_GAMES = 4998;
const TOTAL = STEAM_GAMES + 2;
const ENTRIES = '.game-row, .cover-tile';

/** The focused entry: its name and its place in the whole list, and whether it lies inside the window. */
const focused = (page) =>
  page.evaluate(() => {
    const node = document.activeElement;
    const item = node?.closest('[role="listitem"]');
    const box = node?.getBoundingClientRect();
    const view = document.querySelector('.main').getBoundingClientRect();
    return {
      name: node?.getAttribute('aria-label'),
      at: Number(item?.getAttribute('aria-posinset')),
      size: Number(item?.getAttribute('aria-setsize')),
      inView: box !== undefined && box.top >= view.top && box.bottom <= view.bottom,
    };
  });

const mountedCount = (page) => page.locator(ENTRIES).count();

/**
 * Every shown name in list order, read by scrolling the list through its window: what the document holds
 * at each step, placed by aria-posinset. Each step waits until the window has caught up with the scroll: the
 * mounted entries reach across the view's top (or include the list's first entry) and across its bottom (or
 * include the last).
 */
async function readWholeList(page) {
  return page.evaluate(async () => {
    const box = document.querySelector('.main');
    const frame = () => new Promise((r) => requestAnimationFrame(r));
    const items = () => Array.from(document.querySelectorAll('[role="listitem"]'));
    const caughtUp = () => {
      const view = box.getBoundingClientRect();
      const byPlace = new Map(items().map((item) => [Number(item.getAttribute('aria-posinset')), item]));
      const size = Number(items()[0]?.getAttribute('aria-setsize') ?? 0);
      // Two neighbouring entries that meet across the edge (one entry spanning it is its own neighbour; the
      // edge may fall in the gap between two rows).
      const across = (edge) =>
        Array.from(byPlace).some(([place, item]) =>
          [item, byPlace.get(place + 1)].some(
            (next) => next && item.getBoundingClientRect().top <= edge && next.getBoundingClientRect().bottom >= edge,
          ),
        );
      return (byPlace.has(1) || across(view.top)) && (byPlace.has(size) || across(view.bottom));
    };
    const names = new Map();
    box.scrollTop = 0;
    for (;;) {
      for (let frames = 0; !caughtUp(); frames++) {
        if (frames > 3000) throw new Error(`the window never caught up with the scroll at ${box.scrollTop}`);
        await frame();
      }
      for (const item of items()) {
        names.set(
          Number(item.getAttribute('aria-posinset')),
          item.querySelector('[aria-label]').getAttribute('aria-label'),
        );
      }
      if (box.scrollTop + box.clientHeight >= box.scrollHeight - 1) break;
      box.scrollTop += box.clientHeight / 2;
    }
    return Array.from({ length: names.size }, (_, i) => names.get(i + 1));
  });
}

describe('the Library with 5,000 games in chromium', () => {
  let harness;
  let fixture;
  before(async () => {
    harness = await startHarness();
    fixture = harness.fixtures.makeLibrary(STEAM_GAMES, { now: Math.floor(Date.now() / 1000) });
  });
  after(async () => {
    await harness?.close();
  });

  const open = (settings = {}) =>
    harness.openPage(
      signedInWithLibrary(fixture, {
        settings: { onboarding_completed: true, auto_update_check: false, ...settings },
      }),
      { fakeClock: false },
    );

  for (const view of ['list', 'covers']) {
    it(`${view}: the keyboard walks from the first entry to the last and back, with a bounded document`, async () => {
      const { page, context, errors } = await open({ library_view_mode: view });
      try {
        const names = harness.fixtures.shownNames(fixture);
        await page.locator(ENTRIES).first().waitFor();
        assert.equal(await page.locator('.library-count').textContent(), `${TOTAL} of ${TOTAL}`);
        assert.ok((await mountedCount(page)) < 200);

        await page.keyboard.press('Tab');
        await page.locator(ENTRIES).first().focus();
        assert.deepEqual(await focused(page), { name: names[0], at: 1, size: TOTAL, inView: true });

        await page.keyboard.press('End');
        await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names[TOTAL - 1]);
        assert.deepEqual(await focused(page), { name: names[TOTAL - 1], at: TOTAL, size: TOTAL, inView: true });
        assert.ok((await mountedCount(page)) < 200);

        // One step up is one row: one entry in the list, a row of columns in the grid.
        const columns = await page.evaluate(
          () => document.querySelector('.window-row')?.style.gridTemplateColumns.match(/repeat\((\d+)/)?.[1] ?? '1',
        );
        await page.keyboard.press('ArrowUp');
        const up = TOTAL - Number(columns);
        await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names[up - 1]);
        assert.equal((await focused(page)).at, up);

        await page.keyboard.press('Home');
        await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names[0]);
        await page.keyboard.press('PageDown');
        await page.waitForFunction(
          () => document.activeElement?.closest('[role="listitem"]')?.getAttribute('aria-posinset') !== '1',
        );
        const paged = await focused(page);
        assert.ok(paged.at > 1 && paged.inView, JSON.stringify(paged));
        assert.equal(paged.name, names[paged.at - 1]);
        await page.keyboard.press('PageUp');
        await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names[0]);

        // Only the one entry is in the tab order, so Tab leaves the list.
        assert.equal(await page.locator(`:is(${ENTRIES})[tabindex="0"]`).count(), 1);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  it('a search, a genre and a sort give the order and entries of the data model', async () => {
    const { page, context, errors } = await open();
    try {
      await page.locator(ENTRIES).first().waitFor();
      await page.getByRole('searchbox', { name: 'Search library' }).fill('  PORTAL ');
      await page.getByRole('button', { name: 'Filters' }).click();
      await page
        .getByRole('dialog', { name: 'Filters' })
        .getByRole('checkbox', { name: /^Action/ })
        .check();
      await page.keyboard.press('Escape');
      await page.getByRole('button', { name: 'Sort by Name' }).click();
      await page.getByRole('menuitemradio', { name: 'Playtime' }).click();
      await page.getByRole('button', { name: 'Sort by Playtime' }).waitFor();

      const expected = harness.fixtures.shownNames(fixture, { search: 'portal', sort: 'playtime', genres: [19] });
      assert.ok(expected.length > 40, `the case needs a list longer than a window, got ${expected.length}`);
      assert.equal(await page.locator('.library-count').textContent(), `${expected.length} of ${TOTAL}`);
      assert.deepEqual(await readWholeList(page), expected);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it('the details dialog gives the focus back to its entry after the list scrolled away', async () => {
    const { page, context, errors } = await open();
    try {
      const names = harness.fixtures.shownNames(fixture);
      await page.locator(ENTRIES).first().focus();
      for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowDown');
      await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names[3]);
      await page.keyboard.press('Enter');
      const dialog = page.getByRole('dialog', { name: names[3] });
      await dialog.waitFor();
      await page.evaluate(() => {
        const box = document.querySelector('.main');
        box.scrollTop = box.scrollHeight;
      });
      // The entry stays mounted (it holds the focus to come back to) but is far outside the window, and the
      // window has moved to the list's end, so the entry now stands first among the mounted ones.
      await page.waitForFunction((total) => {
        const row = document.querySelector('.game-row[tabindex="0"]');
        const last = document.querySelector(`[aria-posinset="${total}"]`);
        return row !== null && last !== null && row.getBoundingClientRect().bottom < 0;
      }, TOTAL);
      assert.ok((await mountedCount(page)) < 200);
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });
      // Once the window is back at the top (the list's end no longer mounted), the entry still holds the focus.
      await page.waitForFunction((total) => document.querySelector(`[aria-posinset="${total}"]`) === null, TOTAL);
      await page.waitForFunction((n) => document.activeElement?.getAttribute('aria-label') === n, names[3]);
      assert.deepEqual(await focused(page), { name: names[3], at: 4, size: TOTAL, inView: true });
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});

describe('the Group tab’s shared games with 3,000 games in chromium', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  it('keeps a bounded number of rows and cards in the document and tells the table’s size', async () => {
    const g = harness.group;
    const members = Array.from({ length: 15 }, (_, i) => g.makeMember(i));
    const { page, context, errors } = await harness.openPage(
      signedInWithLibrary(harness.fixtures.makeLibrary(20), {
        settings: { onboarding_completed: true, auto_update_check: false, home_active_tab: 'group' },
        account: {
          signedIn: true,
          steamId: '76561197960287930',
          deviceName: 'Desk',
          features: [],
          enabledFeatures: [],
          channel: null,
        },
        members,
        shared: g.makeManySharedGames(3000, members),
        friendsReports: { group: g.makeLargeFriendsReport(300, 200) },
      }),
      { fakeClock: false },
    );
    try {
      await page.locator('.shared-row').first().waitFor();
      const rowCount = Number(await page.locator('.shared-table').getAttribute('aria-rowcount'));
      assert.ok(rowCount > 400, String(rowCount));
      assert.ok((await page.locator('.shared-row').count()) < 200);
      await page.evaluate(() => document.querySelector('.shared-table tbody').scrollIntoView({ block: 'end' }));
      // The table's window follows the scroll: its last row comes into the document.
      await page.waitForFunction((n) => document.querySelector(`.shared-row[aria-rowindex="${n}"]`) !== null, rowCount);
      const last = await page.evaluate(() => {
        const rows = Array.from(document.querySelectorAll('.shared-row'), (r) =>
          Number(r.getAttribute('aria-rowindex')),
        );
        return { max: Math.max(...rows), count: rows.length };
      });
      assert.equal(last.max, rowCount);
      assert.ok(last.count < 200);

      // "Friends are playing": 200 cards in a row that scrolls sideways; the last one is reached.
      const cards = page.locator('.friends-section.full .friend-card');
      await cards.first().waitFor();
      assert.ok((await cards.count()) < 30);
      const lastBefore = await page.evaluate(() => {
        const row = document.querySelector('.friends-section.full .friends-cards');
        row.scrollLeft = row.scrollWidth;
        return row.lastElementChild.className;
      });
      // The row's window follows the scroll: a card takes the place of the spacer at its end.
      await page.waitForFunction(() =>
        document.querySelector('.friends-section.full .friends-cards').lastElementChild.matches('.friend-card'),
      );
      const atEnd = await page.evaluate((lastBefore) => {
        const row = document.querySelector('.friends-section.full .friends-cards');
        const last = row.lastElementChild;
        const box = last.getBoundingClientRect();
        const view = row.getBoundingClientRect();
        return { lastBefore, last: last.className, inView: box.right <= view.right + 1 && box.left >= view.left };
      }, lastBefore);
      // Before the scroll a spacer stands for the cards not mounted; after it, the last card is mounted and shown.
      assert.deepEqual(atEnd, { lastBefore: 'cards-spacer', last: 'friend-card full', inView: true });
      assert.ok((await cards.count()) < 30);
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });
});
