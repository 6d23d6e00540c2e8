import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { moduleScript } from './moduleScript.mjs';
import { signedInWithLibrary } from './scenarios.mjs';
import { startHarness } from './support.mjs';

const GAMES = 5000;
const VIEWPORT = { width: 1600, height: 900 };

/**
 * Per theme: its root, the items that stand for games, the focused one, the keys that walk to the last game
 * of "All games" and back to the first, and the most items it may mount at this viewport (the view and its
 * overscan, far below the 5,000 of the list).
 */
const THEMES = {
  grid: {
    root: '.grid-theme',
    item: '.grid-tile',
    focused: '.grid-tile.focused',
    // Rows of 7 tiles at this width: the view's 4 or 5 rows and 2 rows of overscan either side, and the
    // focused row with its neighbours, which run ahead of the view while a smooth scroll catches up.
    most: 12 * 7,
    there: ['ArrowDown', 'ArrowRight'],
    back: ['ArrowUp', 'ArrowLeft'],
  },
  mediabar: {
    root: '.mediabar-theme',
    item: '.mediabar-entry',
    focused: '.mediabar-current .mediabar-entry.focused',
    most: 8,
    there: ['ArrowDown'],
    back: ['ArrowUp'],
  },
  shelf: {
    root: '.shelf-theme',
    item: '.shelf-case',
    focused: '.shelf-case.focused',
    // Two shelves of the visible columns and three more either side, and the focused column with its
    // neighbours.
    most: 40,
    there: ['ArrowRight', 'ArrowDown'],
    back: ['ArrowUp', 'ArrowLeft'],
  },
  bookshelf: {
    root: '.bookshelf-theme',
    item: '.book',
    focused: '.book.pulled',
    // Three shelves of books across two scene widths; the thinnest book is 0.1 of the book unit.
    most: 400,
    there: ['ArrowDown', 'ArrowDown', 'ArrowRight'],
    back: ['ArrowLeft', 'ArrowUp', 'ArrowUp'],
  },
};

function scenario(fixtures, theme) {
  return signedInWithLibrary(fixtures.makeLibrary(GAMES), {
    settings: {
      onboarding_completed: true,
      auto_update_check: false,
      big_screen_on_start: true,
      big_screen_theme: theme,
    },
  });
}

/**
 * Presses each key in turn until the focus stops moving, as a held key would; after every press the focused
 * item must be in the document. Gives the presses that moved the focus and the most items ever mounted.
 */
function walk(page, keys, { item, focused }) {
  return page.evaluate(
    async ([keys, item, focused]) => {
      // The theme renders a key's update in a microtask; every 20th press also gives the engine a task, so
      // that scrolling and layout happen on the way, as they would between real presses.
      const settle = (presses) =>
        presses % 20 !== 0
          ? Promise.resolve()
          : new Promise((resolve) => {
              const channel = new MessageChannel();
              channel.port1.onmessage = () => resolve();
              channel.port2.postMessage(0);
            });
      let presses = 0;
      let moves = 0;
      let most = document.querySelectorAll(item).length;
      const lost = [];
      for (const key of keys) {
        for (;;) {
          const before = document.querySelector(focused);
          document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
          await settle(++presses);
          const now = document.querySelector(focused);
          most = Math.max(most, document.querySelectorAll(item).length);
          if (!now) lost.push(moves);
          if (now === before) break;
          moves += 1;
        }
      }
      const items = document.querySelectorAll(item);
      const now = document.querySelector(focused);
      return { moves, most, lost, first: items[0] === now, last: items[items.length - 1] === now };
    },
    [keys, item, focused],
  );
}

/** Moves to "All games" and gives its count (the fixture's games and the scenario's Battle.net ones). */
async function toAllGames(page, theme) {
  if (theme === 'mediabar') {
    await page.keyboard.press('ArrowRight');
    assert.equal(await page.locator('.mediabar-category.current').innerText(), 'All games');
    return null;
  }
  const label = page.locator({ grid: '.grid-tab.current', shelf: '.shelf-sign', bookshelf: '.brass-plate' }[theme]);
  for (let i = 0; i < 6 && !/all games/i.test(await label.innerText()); i++) await page.keyboard.press('e');
  const count = Number(/all games\s*(\d+)/i.exec(await label.innerText())?.[1]);
  assert.ok(count >= GAMES, `${count} games in "All games"`);
  return count;
}

describe(`Lounge themes over ${GAMES} games in chromium`, () => {
  let harness;
  before(async () => {
    harness = await startHarness();
  });
  after(async () => {
    await harness?.close();
  });

  for (const [theme, t] of Object.entries(THEMES)) {
    it(`${theme}: mounts a bounded number of games while the keyboard walks to the last game and back`, async () => {
      const { page, context, errors } = await harness.openPage(scenario(harness.fixtures, theme), {
        viewport: VIEWPORT,
      });
      try {
        await page.locator(t.root).waitFor({ timeout: 60_000 });
        await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50))));
        const count = await toAllGames(page, theme);
        const there = await walk(page, t.there, t);
        assert.deepEqual(there.lost, [], 'the focused game was missing from the document after these moves');
        assert.ok(there.last, 'the walk ends on the last game of the list');
        if (theme === 'mediabar') assert.ok(there.moves >= GAMES - 1, `${there.moves} moves`);
        // Right along the top shelf to its last column, then down to the last game.
        if (theme === 'shelf') assert.equal(there.moves, Math.ceil(count / 2));
        const back = await walk(page, t.back, t);
        assert.deepEqual(back.lost, []);
        assert.ok(back.first, 'the walk back ends on the first game');
        if (theme !== 'grid') assert.equal(back.moves, there.moves);
        for (const most of [there.most, back.most]) assert.ok(most <= t.most, `${most} items mounted`);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    });
  }

  // The pointer rests where the menu was: the new scene slides in under it without taking the focus.
  it('a theme switched while the details are open lands on the same game', async () => {
    const { page, context, errors } = await harness.openPage(scenario(harness.fixtures, 'shelf'), {
      viewport: VIEWPORT,
    });
    try {
      await page.locator('.shelf-theme').waitFor({ timeout: 60_000 });
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 50))));
      // Far into the installed aisle: the new theme has to mount that part of its own list to show it.
      await page.keyboard.press('ArrowDown');
      await walk(page, ['ArrowRight'], THEMES.shelf);
      for (let i = 0; i < 40; i++) await page.keyboard.press('ArrowLeft');
      const name = await page.locator('.shelf-case.focused').getAttribute('aria-label');
      const themeItem = page.getByRole('menu').getByRole('menuitem', { name: /^Theme: / });
      for (const [next, focused] of [
        ['.bookshelf-theme', '.book.pulled'],
        ['.grid-theme', '.grid-tile.focused'],
      ]) {
        await page.keyboard.press('Enter');
        await page.getByRole('region', { name }).waitFor();
        await page.mouse.click(5, VIEWPORT.height - 5, { button: 'right' });
        await themeItem.click();
        await page.keyboard.press('Escape');
        await page.locator(next).waitFor();
        await page.keyboard.press('Escape');
        await page.getByRole('region', { name }).waitFor({ state: 'detached' });
        const shown = page.locator(focused);
        const label = next === '.grid-theme' ? page.locator('.grid-focused-name') : shown;
        const read = () => (next === '.grid-theme' ? label.innerText() : label.getAttribute('aria-label'));
        // The new theme follows the selection once it has mounted that part of its list: give it a moment.
        let text = await read();
        for (let i = 0; i < 50 && text !== name; i++) {
          await page.waitForTimeout(100);
          text = await read();
        }
        assert.equal(text, name, `${next} shows the game whose details were open`);
        assert.ok(await shown.isVisible());
      }
      assert.deepEqual(errors, []);
    } finally {
      await context.close();
    }
  });

  it("takes a cover's colour for the cloth in the engine, through the off-thread decode", async () => {
    const cloth = await moduleScript('../src/features/lounge/themes/bookshelf/clothColour.ts', 'LoungeCloth');
    const { page, context } = await harness.openPage({}, { fakeClock: false, initScripts: [cloth] });
    try {
      const colours = await page.evaluate(async () => {
        const cover = (fill) => {
          const canvas = document.createElement('canvas');
          canvas.width = 300;
          canvas.height = 450;
          const ctx = canvas.getContext('2d');
          ctx.fillStyle = fill;
          ctx.fillRect(0, 0, 300, 450);
          return canvas.toDataURL('image/png');
        };
        return Promise.all([
          window.LoungeCloth.clothFor(cover('rgb(0 0 255)')),
          window.LoungeCloth.clothFor(cover('rgb(128 128 128)')),
          window.LoungeCloth.clothFor('data:image/png;base64,broken'),
        ]);
      });
      assert.deepEqual(colours, ['hsl(240 70% 30%)', 'hsl(0 0% 30%)', null]);
    } finally {
      await context.close();
    }
  });
});
