import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { signedInWithLibrary } from './scenarios.mjs';
import { pressUntil, startHarness } from './support.mjs';

const GAMES = 200;
const VIEWPORT = { width: 1600, height: 900 };
/** Three owned games that friends are playing, spread over the library. */
const PLAYED = [15, 60, 130];

/** Per theme: its root, the text that names the shown list (with its game count), and the focused game's name. */
const THEMES = {
  grid: {
    root: '.grid-theme',
    list: (page) => page.getByRole('tab', { selected: true }).innerText(),
    game: (page) => page.locator('.grid-focused-name').innerText(),
  },
  shelf: {
    root: '.shelf-theme',
    list: (page) => page.locator('.shelf-sign > span:not(.glyph)').innerText(),
    game: (page) => page.locator('.shelf-case.focused').getAttribute('aria-label'),
  },
  bookshelf: {
    root: '.bookshelf-theme',
    list: (page) => page.locator('.brass-plate > span:not(.glyph)').innerText(),
    game: (page) => page.locator('.book.pulled').getAttribute('aria-label'),
  },
};

const words = (text) => text.replace(/\s+/g, ' ').trim();

async function openLounge(harness, theme, hold) {
  const fixture = harness.fixtures.makeLibrary(GAMES);
  const scenario = signedInWithLibrary(fixture, {
    settings: {
      onboarding_completed: true,
      auto_update_check: false,
      big_screen_on_start: true,
      big_screen_theme: theme,
      friends_playing_scope: 'group',
    },
    friendsPlaying: PLAYED.map((app_id) => ({
      app_id,
      name: fixture.library.games.find((g) => g.app_id === app_id).name,
      owned: true,
    })),
  });
  const opened = await harness.openPage(scenario, { viewport: VIEWPORT, hold });
  await opened.page.locator(THEMES[theme].root).waitFor({ timeout: 60_000 });
  return opened;
}

/**
 * Goes to "All games" and some way into it, past where Battle.net's games sort in, as a user would, and
 * gives what the theme shows then. The theme takes keys only from an effect after its first paint: "e" is
 * pressed until the list shows.
 */
async function moveToAGame(page, t) {
  await pressUntil(page, 'e', async () => /all games/i.test(await t.list(page)), '"All games"');
  for (const key of ['ArrowRight', 'ArrowRight', 'ArrowRight', 'ArrowDown', 'ArrowDown', 'ArrowDown', 'ArrowRight']) {
    await page.keyboard.press(key);
  }
  return { list: words(await t.list(page)), game: await t.game(page) };
}

/** Releases the held `cmd` and waits until `arrived()` shows its answer in the view. */
async function release(page, cmd, arrived) {
  await page.evaluate((c) => window.__LUMENHAVEN_IPC__.release(c), cmd);
  for (let frames = 0; !(await arrived()); frames += 1) {
    if (frames > 600) throw new Error(`the answer to ${cmd} did not reach the view`);
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => done())));
  }
}

/** "confirm" opens the game that was shown before the answer came. */
async function opensShownGame(page, name) {
  await page.keyboard.press('Enter');
  await page.getByRole('region', { name }).waitFor();
}

describe('the Lounge keeps its list and game while held answers arrive, in chromium', () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  // The report's list stands before "All games": the grid shows its tab, and the shelf's sign numbers the
  // aisle one higher (or, with the list followed by index, names another list).
  for (const theme of ['grid', 'shelf']) {
    it(`${theme}: the friends-playing report released after the user moved leaves list and game as they were`, async () => {
      const t = THEMES[theme];
      const { page, context, errors } = await openLounge(harness, theme, ['friends_playing_get']);
      try {
        const before = await moveToAGame(page, t);
        const arrived =
          theme === 'grid'
            ? async () => (await page.getByRole('tab', { name: /Friends are playing/ }).count()) > 0
            : async () => words(await t.list(page)) !== before.list;
        await release(page, 'friends_playing_get', arrived);
        const withoutAisle = (text) => text.replace(/^aisle \d+ /i, '');
        assert.equal(withoutAisle(words(await t.list(page))), withoutAisle(before.list));
        assert.equal(await t.game(page), before.game);
        await opensShownGame(page, before.game);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  for (const theme of ['grid', 'shelf', 'bookshelf']) {
    it(`${theme}: Battle.net games released after the user focused a game leave list and game as they were`, async () => {
      const t = THEMES[theme];
      const { page, context, errors } = await openLounge(harness, theme, ['battlenet_games_get']);
      try {
        const before = await moveToAGame(page, t);
        const count = (text) => Number(/(\d+)$/.exec(text)?.[1]);
        assert.equal(count(before.list), GAMES);
        await release(page, 'battlenet_games_get', async () => words(await t.list(page)) !== before.list);
        const list = words(await t.list(page));
        assert.equal(count(list), GAMES + 2, list);
        assert.equal(list.replace(/\d+$/, ''), before.list.replace(/\d+$/, ''));
        assert.equal(await t.game(page), before.game);
        await opensShownGame(page, before.game);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }
});
