import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { moduleScript } from './moduleScript.mjs';
import { signedInWithLibrary } from './scenarios.mjs';
import { pressUntil, startHarness } from './support.mjs';
import { placesReached } from './walkPlaces.mjs';

const GAMES = 5000;
const VIEWPORT = { width: 1600, height: 900 };
// The most any one step (a wait, a click) may take: a step over 5,000 games takes far longer than the library's
// 30 s default on a loaded machine.
const STEP_MS = 120_000;

/**
 * Per theme: its root, the items that stand for games, the focused one, the list's label, the keys that walk to
 * the last game of "All games" and back to the first (`along`: those that step to the next or previous game of
 * the list; `across`: how many games the others step over a list of `count`, where that is fixed), and the most
 * items it may mount at this viewport (the view and its overscan, far below the 5,000 of the list). `measured` tells, in the page, whether the theme
 * has laid itself out at its scene's measured size rather than its first guess; `shelf` which shelf or row an
 * item stands on, for the failure messages.
 */
const THEMES = {
  grid: {
    root: '.grid-theme',
    item: '.grid-tile',
    focused: '.grid-tile.focused',
    label: '.grid-tab.current',
    // Rows of 7 tiles at this width: the view's 4 or 5 rows and 2 rows of overscan either side, and the
    // focused row with its neighbours, which run ahead of the view while a smooth scroll catches up.
    most: 12 * 7,
    there: ['ArrowDown', 'ArrowRight'],
    back: ['ArrowUp', 'ArrowLeft'],
    along: ['ArrowRight', 'ArrowLeft'],
    across: () => 7,
    measured: 'grid',
    shelf: 'grid-row',
  },
  mediabar: {
    root: '.mediabar-theme',
    item: '.mediabar-entry',
    focused: '.mediabar-current .mediabar-entry.focused',
    label: '.mediabar-category.current',
    most: 8,
    there: ['ArrowDown'],
    back: ['ArrowUp'],
    along: ['ArrowDown', 'ArrowUp'],
    across: () => null,
    measured: null,
    shelf: null,
  },
  shelf: {
    root: '.shelf-theme',
    item: '.shelf-case',
    focused: '.shelf-case.focused',
    label: '.shelf-sign',
    // Two shelves of the visible columns and three more either side, and the focused column with its
    // neighbours.
    most: 40,
    there: ['ArrowRight', 'ArrowDown'],
    back: ['ArrowUp', 'ArrowLeft'],
    along: ['ArrowRight', 'ArrowLeft'],
    // Two shelves, the games filling the top one first.
    across: (count) => Math.ceil(count / 2),
    measured: 'scene',
    shelf: null,
  },
  bookshelf: {
    root: '.bookshelf-theme',
    item: '.book',
    focused: '.book.pulled',
    label: '.brass-plate',
    // Three shelves of books across two scene widths; the thinnest book is 0.1 of the book unit.
    most: 400,
    there: ['ArrowDown', 'ArrowDown', 'ArrowRight'],
    back: ['ArrowLeft', 'ArrowUp', 'ArrowUp'],
    along: ['ArrowRight', 'ArrowLeft'],
    // A move to another shelf goes to the nearest book there.
    across: () => null,
    measured: 'scene',
    shelf: 'book-base',
  },
};

/** The scenes that the shelf themes measure, and the element each sizes from that measure (-width, height). */
const SCENES = {
  '.shelf-theme': ['.shelf-scene', '.shelf-unit'],
  '.bookshelf-theme': ['.bookshelf-scene', '.bookcase-back'],
};

function scenario(fixture, theme) {
  return signedInWithLibrary(fixture, {
    settings: {
      onboarding_completed: true,
      auto_update_check: false,
      big_screen_on_start: true,
      big_screen_theme: theme,
    },
  });
}

/**
 * Waits until the theme's sizes are final: the web fonts have loaded (the header's height follows them) and
 * the theme has laid itself out at its scene's measured size.
 */
async function sizesMeasured(page, t) {
  await page.waitForFunction(
    ([root, measured, scenes]) => {
      if (document.fonts.status !== 'loaded') return false;
      if (measured === 'grid') return document.querySelector('.grid-area')?.style.gridTemplateRows !== '';
      if (measured !== 'scene') return true;
      const [scene, sized] = scenes[root].map((selector) => document.querySelector(`${root} ${selector}`));
      const box = scene?.getBoundingClientRect();
      return (
        box !== undefined &&
        sized !== null &&
        Math.abs(parseFloat(sized.style.left) + box.width) < 0.5 &&
        Math.abs(parseFloat(sized.style.height) - box.height) < 0.5
      );
    },
    [t.root, t.measured, SCENES],
  );
}

/** In the page: the name an item gives (`byLabel`) or the text it shows, null when there is no such item. */
function shownText([selector, byLabel]) {
  const e = document.querySelector(selector);
  return e === null ? null : byLabel ? e.getAttribute('aria-label') : e.innerText;
}

/**
 * Moves to "All games" and waits until it lists every game of the fixture, its Battle.net games with the
 * Steam ones: a list that grew under the walk would move its end.
 */
async function toAllGames(page, t, count) {
  const label = page.locator(t.label);
  const key = t.root === '.mediabar-theme' ? 'ArrowRight' : 'e';
  // A press that came before the theme took keys (in an effect after its first paint) is pressed again.
  await pressUntil(page, key, async () => /all games/i.test(await label.innerText()), '"All games"', STEP_MS);
  if (t.root === '.mediabar-theme') return;
  await page.waitForFunction(
    ([selector, n]) => Number(/all games\s*(\d+)/i.exec(document.querySelector(selector)?.innerText ?? '')?.[1]) === n,
    [t.label, count],
  );
}

/**
 * Presses each key in turn until the focus stops moving, as a held key would; after every press the focused
 * item must be in the document. Gives the presses that moved the focus with the key and the name each move
 * came to (`visited`), the most items ever mounted, and where the walk stopped (with what the page threw on the
 * way).
 */
function walk(page, keys, t) {
  return page.evaluate(
    async ([keys, item, focused, label, shelfRule]) => {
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
      const nameOf = (e) =>
        e &&
        (e.getAttribute('aria-label') ??
          e.querySelector('[aria-label]')?.getAttribute('aria-label') ??
          e.querySelector('img:not([alt=""])')?.alt ??
          e.querySelector('.mediabar-title')?.textContent);
      const px = (e, property) => parseFloat(e.style[property]);
      const shelfOf = (e) => {
        if (!e || shelfRule === null) return null;
        if (shelfRule === 'grid-row') return px(e, 'gridRowStart') - 1;
        // Books stand on their shelf's base: the distinct bases of the mounted books, top down, are the shelves.
        const base = (b) => Math.round(px(b, 'top') + px(b, 'height'));
        const bases = [...new Set(Array.from(document.querySelectorAll(item), base))].sort((a, b) => a - b);
        return bases.indexOf(base(e));
      };
      const errors = [];
      const onError = (event) => errors.push(String(event.message));
      window.addEventListener('error', onError);
      let presses = 0;
      let moves = 0;
      let most = document.querySelectorAll(item).length;
      let lastKey = null;
      const lost = [];
      const visited = [];
      try {
        for (const key of keys) {
          for (;;) {
            const before = document.querySelector(focused);
            lastKey = key;
            document.dispatchEvent(new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true }));
            await settle(++presses);
            const now = document.querySelector(focused);
            most = Math.max(most, document.querySelectorAll(item).length);
            if (!now) lost.push(moves);
            if (now === before) break;
            moves += 1;
            visited.push([key, nameOf(now) ?? null]);
          }
        }
      } finally {
        window.removeEventListener('error', onError);
      }
      const items = document.querySelectorAll(item);
      const now = document.querySelector(focused);
      return {
        moves,
        visited,
        most,
        lost,
        first: items[0] === now,
        last: items[items.length - 1] === now,
        stop: {
          key: lastKey,
          presses,
          list: document.querySelector(label)?.innerText.replace(/\s+/g, ' ').trim() ?? null,
          name: nameOf(now) ?? null,
          shelf: shelfOf(now),
          errors,
        },
      };
    },
    [keys, t.item, t.focused, t.label, t.shelf],
  );
}

/** Where a walk stopped, in the terms of the list it walked: for the failure messages. */
function whereStopped(walked, names, from, step, t) {
  const { moves, stop } = walked;
  const { along, across } = t;
  const places = placesReached(names, { from, step, along, across: across(names.length), visited: walked.visited });
  const index =
    places.length === 0
      ? 'at no index that these moves reach'
      : places.length === 1
        ? `index ${places[0]}`
        : `index ${places.slice(0, -1).join(', ')} or ${places.at(-1)} (games of one name)`;
  const shelf = stop.shelf === null ? '' : `, shelf ${stop.shelf}`;
  const errors = stop.errors.length > 0 ? `; page errors: ${stop.errors.join(' | ')}` : '';
  return (
    `the walk stopped at ${stop.key} after ${moves} moves (${stop.presses} presses) on "${stop.name}", ` +
    `${index} of ${names.length} in "${stop.list}"${shelf}${errors}`
  );
}

describe(`Lounge themes over ${GAMES} games in chromium`, () => {
  let harness;
  let fixture;
  /** "All games" by name, as the Lounge lists it: the fixture's Steam games and its Battle.net ones. */
  let allNames;
  before(async () => {
    harness = await startHarness();
    fixture = harness.fixtures.makeLibrary(GAMES);
    allNames = harness.fixtures.shownNames(fixture);
  });
  after(async () => {
    await harness?.close();
  });

  async function openLounge(theme) {
    const opened = await harness.openPage(scenario(fixture, theme), { viewport: VIEWPORT });
    opened.page.setDefaultTimeout(STEP_MS);
    return opened;
  }

  /** The Lounge on `theme`, its sizes measured, on "All games" with every game listed. */
  async function openAllGames(theme) {
    const t = THEMES[theme];
    const opened = await openLounge(theme);
    await opened.page.locator(t.root).waitFor();
    await sizesMeasured(opened.page, t);
    await toAllGames(opened.page, t, allNames.length);
    return opened;
  }

  for (const [theme, t] of Object.entries(THEMES)) {
    it(`${theme}: mounts a bounded number of games while the keyboard walks to the last game and back`, async () => {
      const { page, context, errors } = await openAllGames(theme);
      try {
        const there = await walk(page, t.there, t);
        const thereStop = () => whereStopped(there, allNames, 0, 1, t);
        assert.deepEqual(there.lost, [], `the focused game was missing after these moves; ${thereStop()}`);
        assert.equal(there.stop.name, allNames.at(-1), `the walk ends on the last game: ${thereStop()}`);
        assert.ok(there.last, `the last game is the last item mounted: ${thereStop()}`);
        if (theme === 'mediabar') assert.ok(there.moves >= allNames.length - 1, `${there.moves} moves`);
        // Right along the top shelf to its last column, then down to the last game.
        if (theme === 'shelf') assert.equal(there.moves, Math.ceil(allNames.length / 2));
        const back = await walk(page, t.back, t);
        const backStop = () => whereStopped(back, allNames, allNames.length - 1, -1, t);
        assert.deepEqual(back.lost, [], `the focused game was missing after these moves; ${backStop()}`);
        assert.equal(back.stop.name, allNames[0], `the walk back ends on the first game: ${backStop()}`);
        assert.ok(back.first, `the first game is the first item mounted: ${backStop()}`);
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
    const { page, context, errors } = await openLounge('shelf');
    try {
      await page.locator('.shelf-theme').waitFor();
      await sizesMeasured(page, THEMES.shelf);
      // Far into the installed aisle: the new theme has to mount that part of its own list to show it.
      const focusedCase = () => page.locator('.shelf-case.focused').getAttribute('aria-label');
      const top = await focusedCase();
      await pressUntil(page, 'ArrowDown', async () => (await focusedCase()) !== top, 'the lower shelf', STEP_MS);
      await walk(page, ['ArrowRight'], THEMES.shelf);
      for (let i = 0; i < 40; i++) await page.keyboard.press('ArrowLeft');
      const name = await page.locator('.shelf-case.focused').getAttribute('aria-label');
      const themeItem = page.getByRole('menu').getByRole('menuitem', { name: /^Theme: / });
      // The bookshelf names the pulled book; the grid shows the focused tile's name under the tiles.
      for (const [next, focused, shown] of [
        ['.bookshelf-theme', '.book.pulled', ['.book.pulled', true]],
        ['.grid-theme', '.grid-tile.focused', ['.grid-focused-name', false]],
      ]) {
        await page.keyboard.press('Enter');
        await page.getByRole('region', { name }).waitFor();
        await page.mouse.click(5, VIEWPORT.height - 5, { button: 'right' });
        await themeItem.click();
        await page.keyboard.press('Escape');
        await page.locator(next).waitFor();
        await page.keyboard.press('Escape');
        await page.getByRole('region', { name }).waitFor({ state: 'detached' });
        // The new theme follows the selection once it has mounted that part of its list.
        await page
          .waitForFunction(
            ([[selector, byLabel], want]) => {
              const e = document.querySelector(selector);
              return e !== null && (byLabel ? e.getAttribute('aria-label') : e.innerText) === want;
            },
            [shown, name],
          )
          .catch(() => {});
        assert.equal(await page.evaluate(shownText, shown), name, `${next} shows the game whose details were open`);
        assert.ok(await page.locator(focused).isVisible());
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
